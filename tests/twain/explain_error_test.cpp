// The box that explains a refusal: one fixed text per condition code.
#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

struct ConditionText {
  TW_UINT16 condition;
  const char* text;  // nil: no box
};

// Several codes share the text for unknown errors: 7, 8 and 0xFFFF, but also named ones such as
// TWCC_BADDEST. The 16 rows become 16 separate tests.
constexpr ConditionText kConditionTexts[] = {
    {TWCC_SUCCESS, "Sorry, detailed error status returns success"},
    {TWCC_BUMMER, "Bummer, there is a TWAIN error"},
    {TWCC_LOWMEMORY, "Sorry, there is not enough memory to acquire"},
    {TWCC_NODS, "Sorry, no TWAIN SOURCE found in the TWAIN directory"},
    {TWCC_MAXCONNECTIONS, "Sorry, the TWAIN source is already in use"},
    {TWCC_OPERATIONERROR, nullptr},
    {TWCC_BADCAP, "Sorry, capability error has occurred"},
    {7, "Sorry, unknown error code returned"},
    {8, "Sorry, unknown error code returned"},
    {TWCC_BADPROTOCOL, "Sorry, protocol error has occurred"},
    {TWCC_BADVALUE, "Sorry, bad value"},
    {TWCC_SEQERROR, "Sorry, DG DAT MSG is out of expected sequence"},
    {TWCC_BADDEST, "Sorry, unknown error code returned"},
    {TWCC_CAPUNSUPPORTED, "Sorry, unknown error code returned"},
    {TWCC_CHECKDEVICEONLINE, "Sorry, unknown error code returned"},
    {0xFFFF, "Sorry, unknown error code returned"},
};

class ExplainErrorTest : public EngineTest, public ::testing::WithParamInterface<ConditionText> {};

TEST_P(ExplainErrorTest, ShowsTheTextOfTheConditionCode) {
  // A refused MSG_OPENDSM carries the condition code that the status request then reports.
  fake.On(DG_CONTROL, DAT_PARENT, MSG_OPENDSM).Return(TWRC_FAILURE).Condition(GetParam().condition);
  // The result is not looked at: the refusal matters here only because it makes the engine ask for
  // the status and explain it.
  engine->DCOpenDSM();
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PARENT/OPENDSM - parent=4711", "CONTROL/STATUS/GET S"));
  if (GetParam().text == nullptr) {
    boxes.ExpectNone();  // the manager or the source has told the user already
    return;
  }
  // A fatal check, because the lines below index the first box and must not run when there is
  // none.
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, GetParam().text);
  EXPECT_EQ(boxes.Boxes()[0].Caption, "TWAIN Error");
  EXPECT_EQ(boxes.Boxes()[0].Style, MB_OK);
  EXPECT_EQ(HandleValue(boxes.Boxes()[0].Owner), kParentWnd);
}

INSTANTIATE_TEST_SUITE_P(Conditions, ExplainErrorTest, ::testing::ValuesIn(kConditionTexts));

TEST_F(EngineTest, ExplainErrorWithoutStatusSaysSo) {
  // Here the status request itself is refused, so there is no condition code to look up and a
  // separate text is shown.
  fake.On(DG_CONTROL, DAT_STATUS, MSG_GET).Return(TWRC_FAILURE);
  // 99 differs from kParentWnd (4711), so the owner check below proves that the box belongs to the
  // window passed in, not to the engine's own parent.
  engine->ExplainError(99, "<E_CLOSEDS>");
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Sorry, could not get detailed error code");
  EXPECT_EQ(HandleValue(boxes.Boxes()[0].Owner), 99u);
  EXPECT_EQ(boxes.Boxes()[0].Caption, "TWAIN Error");
}

TEST_F(EngineTest, ExplainErrorAsksTheCurrentSourceAndIgnoresTheContext) {
  fake.AddSource("Flatbed");
  ReachState(4);
  for (const char* context : {static_cast<const char*>(nullptr), "<E_CLOSEDS>", ""}) {
    // Each rule serves one status request, so it is set again for each of the three contexts.
    // Null, a tag and an empty string must all lead to the same text.
    fake.On(DG_CONTROL, DAT_STATUS, MSG_GET).Return(TWRC_SUCCESS).Once().Fill([](TW_MEMREF data) {
      static_cast<TDCStatus*>(data)->ConditionCode = TWCC_BADCAP;
    });
    engine->ExplainError(kParentWnd, context);
  }
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, capability error has occurred", "Sorry, capability error has occurred",
                                         "Sorry, capability error has occurred"));
  // ReachState cleared the log, so what is left comes from the ExplainError calls, and each
  // triplet must be addressed to the open source.
  for (const LoggedTriplet& status : fake.Log()) {
    EXPECT_EQ(status.DestName, "Flatbed");
    EXPECT_EQ(status.DestId, +fake.Source("Flatbed").Identity.Id);
  }
}

TEST_F(EngineTest, ExplainErrorGoesThroughItsSlot) {
  // Overrides ExplainError with a counter, so that a call which bypassed virtual dispatch would
  // show up as a box or a status request.
  struct Silent : TTwain {
    using TTwain::TTwain;
    int explained = 0;
    void ExplainError(THandle, const char*) override { ++explained; }
  };
  auto silent = MakeEngine<Silent>();
  fake.On(DG_CONTROL, DAT_PARENT, MSG_OPENDSM).Return(TWRC_FAILURE);
  silent->DCOpenDSM();
  // The manager was refused just before, so this opening of a source cannot succeed either. The
  // two calls together must reach the override twice.
  silent->DoOpenDS();
  EXPECT_EQ(silent->explained, 2);
  boxes.ExpectNone();
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_STATUS, MSG_GET), 0);
}

}  // namespace
}  // namespace Pictavo::Test
