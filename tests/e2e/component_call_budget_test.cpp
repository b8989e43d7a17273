// How many manager calls an acquisition costs through the real manager (bin/libtwain_32.so)
// and a real source (its built-in virtual scanner), the way pictavo-scan runs it: a named
// source that must be installed, with and without a resolution asked for. Each call is counted
// on the engine's one way to the manager, DSM_Entry. A one-page acquisition needs no more than
// the conversation itself, 17 calls, and two more for each further page.
#include <gmock/gmock.h>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/named_cases.h"
#include "twain/dsm_entry.h"

namespace Pictavo::Test::EndToEnd {
namespace {

// Puts a counting DSM_Entry in front of the manager's while it lives.
class CountedManagerCalls {
 public:
  CountedManagerCalls() : FReal(std::exchange(Pictavo::DSM_Entry, &Counted)) {
    Real() = FReal;
    Calls() = 0;
  }
  ~CountedManagerCalls() { Pictavo::DSM_Entry = FReal; }
  CountedManagerCalls(const CountedManagerCalls&) = delete;
  CountedManagerCalls& operator=(const CountedManagerCalls&) = delete;
  int Count() const { return Calls(); }

 private:
  static TDSMEntryProc& Real() {
    static TDSMEntryProc real = nullptr;
    return real;
  }
  static int& Calls() {
    static int calls = 0;
    return calls;
  }
  static TW_UINT16 TWAIN_CALL Counted(TDCIdentity* origin, TDCIdentity* dest, TW_UINT32 DG, TW_UINT16 DAT,
                                      TW_UINT16 MSG, TW_MEMREF data) {
    ++Calls();
    return Real()(origin, dest, DG, DAT, MSG, data);
  }
  TDSMEntryProc FReal;
};

struct BudgetCase {
  const char* name;
  std::int32_t resolution;  // 0: the source's own
  std::int16_t pages;
};

class RealManagerCallBudgetTest : public E2eTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(RealManagerCallBudgetTest, AnAcquisitionCostsSeventeenCallsAndTwoAPage) {
  ASSERT_TRUE(pictavo->IsTwainPresent());
  ScanSettings settings;
  settings.xres = settings.yres = GetParam().resolution;
  settings.count = GetParam().pages;
  pictavo->SetTheSource("pictavo virtual scanner");  // found in any letter case
  pictavo->SetTheSourceOnly(true);
  const CountedManagerCalls calls;
  const std::vector<Dib> pages = AcquireRaw(settings);
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(GetParam().pages));
  EXPECT_FALSE(pictavo->SourceNotInstalled());
  EXPECT_LE(calls.Count(), 17 + 2 * (GetParam().pages - 1));
  EXPECT_GT(calls.Count(), 0) << "the calls went past the counter";
  boxes.ExpectNone();
}

INSTANTIATE_TEST_SUITE_P(E2e, RealManagerCallBudgetTest,
                         ::testing::Values(BudgetCase{"OnePage", 0, 1}, BudgetCase{"OnePageAt50Dpi", 50, 1},
                                           BudgetCase{"ThreePagesAt50Dpi", 50, 3}),
                         kCaseName);

// A name no installed source carries opens nothing: the acquisition ends failed, without a
// box, and says why; without TheSourceOnly the same name scans from the default source.
TEST_F(E2eTest, TheSourceOnlyRefusesANameNoSourceCarries) {
  pictavo->SetTheSource("No Such Scanner");
  pictavo->SetTheSourceOnly(true);
  pictavo->acquire(false);
  EXPECT_TRUE(pictavo->SourceNotInstalled());
  EXPECT_EQ(pictavo->AcquisitionEnd(), aeFailed);
  ASSERT_NE(pictavo->Twain(), nullptr);
  EXPECT_FALSE(pictavo->Twain()->DSOpen) << "no source was opened";
  EXPECT_FALSE(pictavo->Acquiring());
  pictavo->CloseTwain();
  EXPECT_TRUE(pictavo->SourceNotInstalled()) << "kept after the engine is gone";
  boxes.ExpectNone();

  pictavo->SetTheSourceOnly(false);
  EXPECT_EQ(AcquireRaw({}).size(), 1u);
  EXPECT_FALSE(pictavo->SourceNotInstalled());
}

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
