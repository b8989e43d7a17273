// The manager and source state machine: TWAIN states 2 to 5, as seen by the manager.
#include <cstring>
#include <optional>

#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::Contains;
using ::testing::Not;

// The two sources are installed but nothing is opened, so a test begins in state 2 and climbs with
// ReachState where it needs more. ReachState leaves the log empty, which is why tests can match
// the triplets sent afterwards exactly.
class SourceManagerTest : public EngineTest {
 protected:
  void SetUp() override {
    // The order counts: with no default set and no name asked for, the manager opens the first
    // source, so tests that just reach state 4 or 5 work with "Flatbed". "Camera" becomes the
    // default where a test must tell a default from a first entry.
    fake.AddSource("Flatbed");
    fake.AddSource("Camera");
  }
};

// ---- Construction ------------------------------------------------------------------------

TEST(TwainConstruction, CutsIdentityStringsToWhatTheFieldHolds) {
  // 50 characters do not fit the 34-byte field: 33 are kept and byte 33 holds the terminator.
  const std::string longName(50, 'n');
  auto twain = Owned<>(new TTwain(1, 1, 1, 8, 1, longName.c_str(), 1, 6, 3, longName.c_str(), longName.c_str(),
                                  longName.c_str()));
  for (const char* field : {twain->AppID.Version.Info, twain->AppID.Manufacturer, twain->AppID.ProductFamily,
                            twain->AppID.ProductName}) {
    // The length is bounded by the field size, so a copy without a terminator shows up as a
    // 34-character string and a failed comparison, not as a read beyond the field.
    EXPECT_EQ(std::string(field, strnlen(field, 34)), std::string(33, 'n'));
    EXPECT_EQ(field[33], '\0');
  }
  // The fields behind the strings are untouched by the copies.
  EXPECT_EQ(+twain->AppID.ProtocolMajor, 1);
  // The unary plus yields a promoted temporary. EXPECT_EQ takes its arguments by reference, and a
  // reference must not bind directly to a member of a packed struct.
  EXPECT_EQ(+twain->AppID.ProtocolMinor, 6);
  EXPECT_EQ(+twain->AppID.SupportedGroups, 3u | DF_APP2) << "DG_CONTROL | DG_IMAGE as given, and TWAIN 2";
}

TEST(TwainConstruction, FillsTheApplicationIdentity) {
  auto twain = MakeEngine();
  // The id stays 0 until MSG_OPENDSM, when the manager assigns one.
  EXPECT_EQ(+twain->AppID.Id, 0u);
  EXPECT_EQ(+twain->AppID.Version.MajorNum, 1);
  EXPECT_EQ(+twain->AppID.Version.Language, TWLG_ITN);
  EXPECT_STREQ(twain->AppID.Version.Info, "1.1");
  EXPECT_STREQ(twain->AppID.Manufacturer, "Vardel");
  EXPECT_STREQ(twain->AppID.ProductFamily, "TSolvaneComponents");
  EXPECT_STREQ(twain->AppID.ProductName, "TPictavo");
  EXPECT_EQ(+twain->SourceID.Id, 0u);
  // An empty FSourceName means that no particular source is wanted, so DCOpenDS leaves the choice
  // to the manager.
  EXPECT_EQ(twain->FSourceName[0], '\0');
}

// ---- DCOpenDSM / DCCloseDSM -----------------------------------------------------------------

TEST_F(SourceManagerTest, OpenDSMSendsTheParentWindowAndGetsAnId) {
  EXPECT_TRUE(engine->DCOpenDSM());
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PARENT/OPENDSM - parent=4711"));
  EXPECT_NE(+engine->AppID.Id, 0u);
  // The address is compared, not the content: the engine has to pass its own AppID, because the
  // manager writes the id into the identity it is handed. An id written into a temporary copy
  // would be lost.
  EXPECT_EQ(fake.Log()[0].Origin, &engine->AppID);
  boxes.ExpectNone();
}

// One answer to MSG_OPENDSM: what the engine believed before it, what it must believe afterwards,
// and whether a message box explains the answer.
struct OpenDsmCase {
  bool openBefore;
  TW_UINT16 answer;
  bool openAfter;
  bool box;
};

class OpenDsmAnswers : public SourceManagerTest, public ::testing::WithParamInterface<OpenDsmCase> {};

// DCOpenDSM returns what the engine believes after the call, not whether this call succeeded. With
// the manager open before, TWRC_CANCEL still gives true, while TWRC_FAILURE turns the belief to
// closed.
TEST_P(OpenDsmAnswers, OnlySuccessAndFailureChangeTheState) {
  const OpenDsmCase c = GetParam();
  // This comes before the scripted answer, because ReachState sends MSG_OPENDSM itself and would
  // use up the reply meant for one call.
  if (c.openBefore) ReachState(3);
  fake.On(DG_CONTROL, DAT_PARENT, MSG_OPENDSM).Return(c.answer).Once();
  EXPECT_EQ(engine->DCOpenDSM(), c.openAfter);
  EXPECT_EQ(boxes.Count(), c.box ? 1u : 0u);
  // Whether the engine believes the manager open shows in whether it sends MSG_CLOSEDSM.
  fake.ClearLog();
  engine->DCCloseDSM();
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM), c.openAfter ? 1 : 0);
}

// The failure rows end closed with a box whatever the state before. TWRC_CHECKSTATUS appears with
// both starting states to show that it keeps the old one, false staying false and true staying
// true, without a box.
INSTANTIATE_TEST_SUITE_P(Codes, OpenDsmAnswers,
                         ::testing::Values(OpenDsmCase{false, TWRC_SUCCESS, true, false},
                                           OpenDsmCase{false, TWRC_FAILURE, false, true},
                                           OpenDsmCase{true, TWRC_FAILURE, false, true},
                                           OpenDsmCase{false, TWRC_CHECKSTATUS, false, false},
                                           OpenDsmCase{true, TWRC_CHECKSTATUS, true, false},
                                           OpenDsmCase{true, TWRC_CANCEL, true, false}));

TEST_F(SourceManagerTest, OpenDSMRefusalIsExplainedInABoxOwnedByTheParent) {
  // The condition code is what the engine gets when it asks for the status after the failure, and
  // it selects the sentence in the box.
  fake.On(DG_CONTROL, DAT_PARENT, MSG_OPENDSM).Return(TWRC_FAILURE).Condition(TWCC_LOWMEMORY);
  EXPECT_FALSE(engine->DCOpenDSM());
  // This has to be an ASSERT, since the lines below index the first box.
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(HandleValue(boxes.Boxes()[0].Owner), kParentWnd);
  EXPECT_EQ(boxes.Boxes()[0].Caption, "TWAIN Error");
  EXPECT_EQ(boxes.Boxes()[0].Text, "Sorry, there is not enough memory to acquire");
}

// False comes back here and also after a refused close, so the result does not tell a caller
// whether anything was sent.
TEST_F(SourceManagerTest, CloseDSMSendsNothingWhenTheManagerIsClosed) {
  EXPECT_FALSE(engine->DCCloseDSM());
  EXPECT_THAT(fake.Log(), IsEmpty());
}

// A refused MSG_CLOSEDSM still makes the engine take the manager as closed: the second call finds
// nothing to close and sends nothing. A refused MSG_CLOSEDS works the other way and keeps the
// source open.
TEST_F(SourceManagerTest, RefusedCloseDSMIsExplainedAndStillClears) {
  ReachState(3);
  fake.On(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM).Return(TWRC_FAILURE).Condition(TWCC_BUMMER);
  EXPECT_FALSE(engine->DCCloseDSM());
  EXPECT_THAT(boxes.Texts(), ElementsAre("Bummer, there is a TWAIN error"));
  fake.ClearLog();
  EXPECT_FALSE(engine->DCCloseDSM());
  EXPECT_THAT(fake.Log(), IsEmpty());
}

// ---- DCSelectDS ---------------------------------------------------------------------------

TEST_F(SourceManagerTest, SelectPreselectsTheDefaultAndTakesTheChoice) {
  // Default and choice differ on purpose, so that "Flatbed" in SourceID can only come from the
  // dialog and not from the preceding MSG_GETDEFAULT.
  fake.SetDefaultSource("Camera");
  fake.SelectOnUserSelect("Flatbed");
  ReachState(3);
  EXPECT_EQ(engine->DCSelectDS(), TWRC_SUCCESS);
  // The identity filled by MSG_GETDEFAULT is handed on to MSG_USERSELECT, which is how the dialog
  // comes to preselect "Camera".
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/IDENTITY/GETDEFAULT -", "CONTROL/IDENTITY/USERSELECT - \"Camera\""));
  EXPECT_STREQ(engine->SourceID.ProductName, "Flatbed");
  EXPECT_EQ(+engine->SourceID.Id, +fake.Source("Flatbed").Identity.Id);
  boxes.ExpectNone();
}

TEST_F(SourceManagerTest, CancelledSelectionChangesNothingAndShowsNothing) {
  fake.CancelUserSelect();
  ReachState(3);
  const TDCIdentity before = engine->SourceID;
  EXPECT_EQ(engine->DCSelectDS(), TWRC_CANCEL);
  // The whole identity is compared byte by byte, so that nothing the default query or the
  // cancelled dialog brought back may remain in SourceID.
  EXPECT_EQ(std::memcmp(&before, &engine->SourceID, sizeof before), 0);
  boxes.ExpectNone();
}

TEST_F(SourceManagerTest, RefusedSelectionIsExplainedEvenWhenTheDefaultWasRefused) {
  ReachState(3);
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT).Return(TWRC_FAILURE);
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT).Return(TWRC_FAILURE).Condition(TWCC_NODS);
  // A refused MSG_GETDEFAULT merely costs the preselection: the dialog is still asked for, and the
  // single box belongs to the refused MSG_USERSELECT.
  EXPECT_EQ(engine->DCSelectDS(), TWRC_FAILURE);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT), 1);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, no TWAIN SOURCE found in the TWAIN directory"));
}

// ---- CountDSs -----------------------------------------------------------------------------

TEST_F(SourceManagerTest, CountListsEverySourceInOrderAndClosesWhatItOpened) {
  fake.AddSource("Flatbed");  // a second source of the same product name
  TStringList list;
  // An entry from before must vanish, as CountDSs replaces the content of the list instead of
  // adding to it.
  list.Add("stale");
  EXPECT_EQ(engine->CountDSs(list), 3);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"Flatbed", "Camera", "Flatbed"}));
  EXPECT_TRUE(engine->SourcesListed());
  // Three sources take one GETFIRST and three GETNEXT: the first two bring "Camera" and the second
  // "Flatbed", the third brings the end of the list. The manager was closed before the count, so
  // the count closes it again.
  EXPECT_THAT(fake.Texts(),
              ElementsAre("CONTROL/PARENT/OPENDSM - parent=4711", "CONTROL/IDENTITY/GETFIRST -",
                          "CONTROL/IDENTITY/GETNEXT -", "CONTROL/IDENTITY/GETNEXT -", "CONTROL/IDENTITY/GETNEXT -",
                          "CONTROL/PARENT/CLOSEDSM - parent=4711"));
  EXPECT_EQ(fake.TwainState(), 2);
}

TEST_F(SourceManagerTest, CountCanAskTheDefaultSourceInTheSameSession) {
  fake.SetDefaultSource("Camera");
  TStringList list;
  // A value is preset so that the test notices if CountDSs leaves the argument alone, both when
  // the default is known and when it is refused.
  std::optional<std::string> fallback = "stale";
  EXPECT_EQ(engine->CountDSs(list, &fallback), 2);
  EXPECT_EQ(fallback, "Camera");
  EXPECT_TRUE(engine->SourcesListed());
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_OPENDSM), 1) << "one session for both";
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT), 1);
  EXPECT_EQ(fake.TwainState(), 2);
  // A manager that cannot tell leaves the name unknown; the list is still whole.
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT).Return(TWRC_FAILURE);
  EXPECT_EQ(engine->CountDSs(list, &fallback), 2);
  EXPECT_EQ(fallback, std::nullopt);
  // Without the question nothing more is sent.
  EXPECT_EQ(engine->CountDSs(list), 2);
  // The counter runs on from the calls above: one query from each of the two counts that passed
  // the fallback argument, none from this one.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT), 2);
  boxes.ExpectNone();
}

// The counterpart to the closing above: CountDSs gives back just what it opened itself, so a
// caller in state 3 stays there.
TEST_F(SourceManagerTest, CountLeavesAnOpenManagerOpen) {
  ReachState(3);
  TStringList list;
  EXPECT_EQ(engine->CountDSs(list), 2);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM), 0);
  EXPECT_EQ(fake.TwainState(), 3);
}

struct CountRefusal {
  TW_UINT16 answer;
  std::size_t boxes;
};

// Neither answer opens the manager, so the walk must not start. They differ in the box: a failure
// is explained, TWRC_CHECKSTATUS passes silently.
class CountWhenTheManagerRefuses : public SourceManagerTest, public ::testing::WithParamInterface<CountRefusal> {};

TEST_P(CountWhenTheManagerRefuses, GivesAnEmptyList) {
  fake.On(DG_CONTROL, DAT_PARENT, MSG_OPENDSM).Return(GetParam().answer);
  TStringList list;
  list.Add("stale");
  EXPECT_EQ(engine->CountDSs(list), 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(engine->SourcesListed()) << "an empty list for want of a manager is no list";
  EXPECT_EQ(boxes.Count(), GetParam().boxes);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST), 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, CountWhenTheManagerRefuses,
                         ::testing::Values(CountRefusal{TWRC_FAILURE, 1}, CountRefusal{TWRC_CHECKSTATUS, 0}));

TEST_F(SourceManagerTest, CountReadsANameWithoutTerminatorAsTheWholeField) {
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST).Return(TWRC_SUCCESS).Fill([](TW_MEMREF data) {
    // All 34 bytes are filled and no terminator is left, so the name has to be read by the size of
    // the field. Cutting to 33 characters applies to a name that is sent, not to one that is
    // listed.
    std::memset(static_cast<TDCIdentity*>(data)->ProductName, 'X', sizeof(TW_STR32));
  });
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT).Return(TWRC_ENDOFLIST);
  TStringList list;
  ASSERT_EQ(engine->CountDSs(list), 1);
  EXPECT_EQ(list[0], std::string(34, 'X'));
}

TEST_F(SourceManagerTest, CountStopsTheWalkAtAnyOtherAnswer) {
  // MSG_GETFIRST still succeeds, so the list keeps that one source. The count alone would look
  // like a machine with a single source; SourcesListed tells the two apart.
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT).Return(TWRC_FAILURE);
  TStringList list;
  EXPECT_EQ(engine->CountDSs(list), 1);
  EXPECT_FALSE(engine->SourcesListed()) << "the list was cut short";
  boxes.ExpectNone();
  // The next count that the manager lets end starts afresh and is whole.
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT).Return(TWRC_ENDOFLIST);
  EXPECT_EQ(engine->CountDSs(list), 1);
  EXPECT_TRUE(engine->SourcesListed());
}

// A manager whose list never ends (GETNEXT answers success for ever): counting and opening by
// name both end, and what they took is given back.
TEST_F(SourceManagerTest, AListThatNeverEndsIsWalkedOnlySoFar) {
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT).Return(TWRC_SUCCESS).Fill([](TW_MEMREF data) {
    std::strcpy(static_cast<TDCIdentity*>(data)->ProductName, "Echo");
  });
  TStringList list;
  // The walk ends at 1024 names: one from GETFIRST and 1023 from GETNEXT, the last at index 1023.
  EXPECT_EQ(engine->CountDSs(list), 1024);
  EXPECT_EQ(list[1023], "Echo");
  EXPECT_TRUE(engine->SourcesListed()) << "as much of the list as is ever listed";
  EXPECT_EQ(fake.TwainState(), 2);

  // "Camera" is installed but never turns up, as each GETNEXT answers "Echo". The search by name
  // runs to the same limit and then opens without a name.
  std::strcpy(engine->FSourceName, "Camera");
  ASSERT_TRUE(engine->DCOpenDSM());
  EXPECT_TRUE(engine->DCOpenDS());
  // Two walks, the count and the search by name, with 1023 GETNEXT each.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT), 2 * 1023);
  boxes.ExpectNone();
}

// ---- DCOpenDS -----------------------------------------------------------------------------

struct OpenByName {
  const char* wanted;
  const char* sent;    // ProductName of MSG_OPENDS
  const char* opened;  // the source the manager opened
};

class OpenDsByName : public SourceManagerTest, public ::testing::WithParamInterface<OpenByName> {};

TEST_P(OpenDsByName, SendsTheNameOnlyWhenASourceCarriesIt) {
  // The third source serves two purposes: its capitals test the comparison without regard to
  // letter case, and it sets the number of GETNEXT calls expected below.
  fake.AddSource("SCANNER X");
  // The default is not the first source, so an open without a name can be told from one that asked
  // for "Flatbed".
  fake.SetDefaultSource("Camera");
  std::strcpy(engine->FSourceName, GetParam().wanted);
  ReachState(3);
  EXPECT_TRUE(engine->DCOpenDS());
  EXPECT_EQ(fake.Texts().back(), std::string("CONTROL/IDENTITY/OPENDS - \"") + GetParam().sent + "\"");
  EXPECT_EQ(fake.OpenSourceName(), GetParam().opened);
  // The walk always runs to its end: one GETNEXT per source, the last answering ENDOFLIST.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT), 3);
  EXPECT_STREQ(engine->SourceID.ProductName, GetParam().opened);  // as the manager filled it in
  boxes.ExpectNone();
}

// "scanner x" matches regardless of case and goes out in the spelling the source reported.
// "Nobody" matches nothing, so the name is sent empty and the manager opens its default, "Camera",
// just as for an empty wish.
INSTANTIATE_TEST_SUITE_P(Names, OpenDsByName,
                         ::testing::Values(OpenByName{"Flatbed", "Flatbed", "Flatbed"},
                                           OpenByName{"scanner x", "SCANNER X", "SCANNER X"},
                                           OpenByName{"", "", "Camera"},
                                           OpenByName{"Nobody", "", "Camera"}));

// FNamedSourceOnly: a name no source carries opens nothing, without a box, and says so; a name
// a source carries, in any letter case, opens that source as before.
struct NamedOnly {
  const char* wanted;
  bool opens;
};

class OpenNamedSourceOnly : public SourceManagerTest, public ::testing::WithParamInterface<NamedOnly> {};

TEST_P(OpenNamedSourceOnly, OpensNoOtherSource) {
  fake.SetDefaultSource("Camera");
  std::strcpy(engine->FSourceName, GetParam().wanted);
  engine->FNamedSourceOnly = true;
  ReachState(3);
  EXPECT_EQ(engine->DCOpenDS(), GetParam().opens);
  EXPECT_EQ(engine->SourceNotInstalled(), !GetParam().opens);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS), GetParam().opens ? 1 : 0);
  EXPECT_EQ(fake.TwainState(), GetParam().opens ? 4 : 3);
  boxes.ExpectNone();
}

// The empty name still opens a source although FNamedSourceOnly is set: no source was named, so
// none can be reported as not installed.
INSTANTIATE_TEST_SUITE_P(Names, OpenNamedSourceOnly,
                         ::testing::Values(NamedOnly{"flatbed", true}, NamedOnly{"", true}, NamedOnly{"Nobody", false}));

// Choosing a source does not by itself decide what DCOpenDS opens. The identity is built anew from
// FSourceName with the id set to 0, so the "Camera" chosen here is not asked for.
TEST_F(SourceManagerTest, OpenDSAsksAgainWithIdZero) {
  fake.SelectOnUserSelect("Camera");
  ReachState(3);
  ASSERT_EQ(engine->DCSelectDS(), TWRC_SUCCESS);
  ASSERT_NE(+engine->SourceID.Id, 0u);
  EXPECT_TRUE(engine->DCOpenDS());
  const LoggedTriplet& open = fake.Log().back();
  EXPECT_EQ(open.MSG, MSG_OPENDS);
  EXPECT_EQ(open.IdentityId, 0u);
  EXPECT_EQ(open.Identity, "");  // the chosen identity does not survive: FSourceName is empty
}

// An open source counts as success, so DCOpenDS can be repeated without a second MSG_OPENDS.
TEST_F(SourceManagerTest, OpenDSWithAnOpenSourceSendsNothing) {
  ReachState(4);
  EXPECT_TRUE(engine->DCOpenDS());
  EXPECT_THAT(fake.Log(), IsEmpty());
}

TEST_F(SourceManagerTest, RefusedOpenDSIsExplained) {
  ReachState(3);
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS).Return(TWRC_FAILURE).Condition(TWCC_MAXCONNECTIONS);
  EXPECT_FALSE(engine->DCOpenDS());
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, the TWAIN source is already in use"));
}

TEST_F(SourceManagerTest, OpenDSNeverSendsMoreThan33Characters) {
  const std::string name(33, 'L');
  fake.AddSource(name);
  std::memset(engine->FSourceName, 'L', sizeof engine->FSourceName);  // 34 characters, no terminator
  ReachState(3);
  // The result is ignored, as the test is about the text handed to the manager: byte 33 must be a
  // terminator even though FSourceName has none.
  engine->DCOpenDS();
  EXPECT_EQ(engine->SourceID.ProductName[33], '\0');
  EXPECT_THAT(fake.Texts(), Not(Contains("CONTROL/IDENTITY/OPENDS - \"" + std::string(34, 'L') + "\"")));
}

// ---- DCEnableDS / DCDisableDS / DCCloseDS ------------------------------------------------------

TEST_F(SourceManagerTest, EnableSendsAllBitsForShowUIAndNoneWithout) {
  ReachState(4);
  EXPECT_TRUE(engine->DCEnableDS(true));
  // This returns the source to state 4, so that both enables start from the same state and differ
  // only in the flag. DISABLEDS carries ShowUI=0 although the enable before it had all bits set.
  engine->DCDisableDS();
  EXPECT_TRUE(engine->DCEnableDS(false));
  EXPECT_THAT(fake.SourceTexts(),
              ElementsAre("CONTROL/USERINTERFACE/ENABLEDS S ShowUI=65535 ModalUI=65535 hParent=4711",
                          "CONTROL/USERINTERFACE/DISABLEDS S ShowUI=0 ModalUI=0 hParent=4711",
                          "CONTROL/USERINTERFACE/ENABLEDS S ShowUI=0 ModalUI=0 hParent=4711"));
  EXPECT_EQ(fake.Log()[0].DestId, +fake.Source("Flatbed").Identity.Id);
}

TEST_F(SourceManagerTest, EnableWithoutOpenSourceSendsNothing) {
  ReachState(3);
  EXPECT_FALSE(engine->DCEnableDS(true));
  EXPECT_THAT(fake.Log(), IsEmpty());
  boxes.ExpectNone();
}

// TWRC_CHECKSTATUS is treated differently here than for MSG_OPENDSM, where it is passed over
// without a box: an enable answered this way is explained and leaves the source not enabled.
TEST_F(SourceManagerTest, EnableAnsweredWithCheckStatusIsARefusal) {
  ReachState(4);
  fake.On(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS).Return(TWRC_CHECKSTATUS).Condition(TWCC_BADVALUE);
  EXPECT_FALSE(engine->DCEnableDS(false));
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, bad value"));
  // Not enabled: the message filter does not ask the source.
  MSG msg{};
  // False hands the message back to the application for its normal dispatch.
  EXPECT_FALSE(engine->ProcessDCMessage(msg, kParentWnd));
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), 0);
}

// DCDisableDS asks for an open source, not an enabled one. In state 4 the triplet therefore goes
// out and the source answers with a sequence error.
TEST_F(SourceManagerTest, DisableOfANotEnabledSourceIsStillSentAndItsRefusalExplained) {
  ReachState(4);
  engine->DCDisableDS();
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS), 1);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, DG DAT MSG is out of expected sequence"));
}

TEST_F(SourceManagerTest, RefusedDisableLeavesTheSourceEnabled) {
  ReachState(5);
  fake.On(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS).Return(TWRC_FAILURE).Once();
  engine->DCDisableDS();
  EXPECT_EQ(boxes.Count(), 1u);
  MSG msg{};
  // The message filter serves as a probe: it asks the source through MSG_PROCESSEVENT just while
  // the engine holds it enabled, so one such call proves that the state survived the refusal.
  engine->ProcessDCMessage(msg, kParentWnd);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), 1);
}

TEST_F(SourceManagerTest, DisableAndCloseSendNothingWithoutOpenSource) {
  ReachState(3);
  engine->DCDisableDS();
  engine->DCCloseDS();
  EXPECT_THAT(fake.Log(), IsEmpty());
}

TEST_F(SourceManagerTest, RefusedCloseDSLeavesTheSourceOpen) {
  ReachState(4);
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS).Return(TWRC_FAILURE).Once();
  engine->DCCloseDS();
  EXPECT_THAT(fake.Texts(), Contains("CONTROL/IDENTITY/CLOSEDS - \"Flatbed\""));
  EXPECT_EQ(boxes.Count(), 1u);
  fake.ClearLog();
  EXPECT_TRUE(engine->DCOpenDS());  // still open: nothing is sent
  EXPECT_THAT(fake.Log(), IsEmpty());
}

// ---- DCTerminate --------------------------------------------------------------------------

TEST_F(SourceManagerTest, TerminateInStateTwoSendsNothing) {
  engine->DCTerminate();
  EXPECT_THAT(fake.Log(), IsEmpty());
}

// The order is required by the state machine: an enabled source cannot be closed, and the manager
// cannot be closed while a source is open. Swapping two steps would bring refusals and boxes.
TEST_F(SourceManagerTest, TerminateFromStateFiveClosesEverythingInOrder) {
  ReachState(5);
  engine->DCTerminate();
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/USERINTERFACE/DISABLEDS S ShowUI=0 ModalUI=0 hParent=4711",
                                        "CONTROL/IDENTITY/CLOSEDS - \"Flatbed\"",
                                        "CONTROL/PARENT/CLOSEDSM - parent=4711"));
  EXPECT_EQ(fake.TwainState(), 2);
  boxes.ExpectNone();
}

// The two beliefs part here because a refused MSG_CLOSEDS keeps the source open while a refused
// MSG_CLOSEDSM still clears the manager. DCTerminate goes through its remaining steps after a
// refusal instead of stopping.
TEST_F(SourceManagerTest, TerminateWithRefusedCloseDSLeavesSourceOpenAndManagerClosed) {
  ReachState(4);
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS).Return(TWRC_FAILURE).Once();
  engine->DCTerminate();
  // DISABLEDS refused (not enabled), CLOSEDS refused, CLOSEDSM refused (a source is open).
  EXPECT_EQ(boxes.Count(), 3u);
  // The engine now takes the source as open (nothing to open) and the manager as closed
  // (nothing to close).
  fake.ClearLog();
  EXPECT_TRUE(engine->DCOpenDS());
  EXPECT_FALSE(engine->DCCloseDSM());
  EXPECT_THAT(fake.Log(), IsEmpty());
}

// ---- DoOpenDS / DoUnOpenDS ----------------------------------------------------------------

TEST_F(SourceManagerTest, DoOpenDSDuringAConversationTouchesNothing) {
  // DoUnOpenDS undoes what the matching DoOpenDS opened. In state 5 that is nothing, so the
  // running acquisition must remain enabled.
  ReachState(5);
  EXPECT_TRUE(engine->DoOpenDS());
  engine->DoUnOpenDS();
  EXPECT_THAT(fake.Log(), IsEmpty());
  MSG msg{};
  engine->ProcessDCMessage(msg, kParentWnd);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), 1);
}

// Starting from state 3, DoOpenDS adds the source alone, so DoUnOpenDS must close that and leave
// the caller's manager open.
TEST_F(SourceManagerTest, DoOpenDSWithTheManagerOpenClosesOnlyTheSource) {
  ReachState(3);
  EXPECT_TRUE(engine->DoOpenDS());
  engine->DoUnOpenDS();
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS), 1);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS), 1);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM), 0);
  EXPECT_EQ(fake.TwainState(), 3);
}

TEST(DoOpenDS, WithNoUsableSourceClosesTheManagerAgain) {
  // The fixture is not used, because it installs two sources. The engine is declared after the
  // fake and so destroyed before it.
  FakeDsm fake;  // no source installed
  BoxRecorder boxes;
  auto engine = MakeEngine();
  EXPECT_FALSE(engine->DoOpenDS());
  // GETFIRST finds nothing, so no GETNEXT follows. The open without a name is refused, the status
  // query supplies the reason for the box, and the manager that DoOpenDS itself opened is closed
  // again.
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PARENT/OPENDSM - parent=4711", "CONTROL/IDENTITY/GETFIRST -",
                                        "CONTROL/IDENTITY/OPENDS - \"\"", "CONTROL/STATUS/GET S",
                                        "CONTROL/PARENT/CLOSEDSM - parent=4711"));
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, no TWAIN SOURCE found in the TWAIN directory"));
  EXPECT_EQ(fake.TwainState(), 2);
}

// ---- DCAcquire ----------------------------------------------------------------------------

struct AcquireCase {
  bool showUI;
  bool fastUI;
  bool configured;
};

class AcquireConfiguration : public SourceManagerTest, public ::testing::WithParamInterface<AcquireCase> {};

TEST_P(AcquireConfiguration, ConfiguresUnlessTheSourceDialogRunsWithFastUI) {
  // The flag has to be set first, as DCAcquire consults it on its way from opening to enabling the
  // source.
  engine->FFastUI = GetParam().fastUI;
  engine->DCAcquire(GetParam().showUI, 99);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_CAPABILITY, MSG_SET), GetParam().configured ? 1 : 0);  // CAP_XFERCOUNT
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT), GetParam().configured ? 1 : 0);
  EXPECT_EQ(fake.TwainState(), 5);
  const auto texts = fake.Texts();
  EXPECT_EQ(texts.front(), "CONTROL/PARENT/OPENDSM - parent=4711");
  EXPECT_EQ(texts.back(), GetParam().showUI
                              ? "CONTROL/USERINTERFACE/ENABLEDS S ShowUI=65535 ModalUI=65535 hParent=4711"
                              : "CONTROL/USERINTERFACE/ENABLEDS S ShowUI=0 ModalUI=0 hParent=4711");
}

// These are the four combinations of the two flags. Configuration is skipped for true and true
// alone; without the source's dialog, FFastUI makes no difference.
INSTANTIATE_TEST_SUITE_P(Flags, AcquireConfiguration,
                         ::testing::Values(AcquireCase{true, true, false}, AcquireCase{true, false, true},
                                           AcquireCase{false, true, true}, AcquireCase{false, false, true}));

// DCAcquire cleans up after a refused enable by closing the source and then the manager. The
// single box belongs to the enable: a DISABLEDS sent to a source that is not enabled would have
// added another.
TEST_F(SourceManagerTest, AcquireWhoseEnableIsRefusedClosesSourceAndManager) {
  fake.On(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS).Return(TWRC_FAILURE);
  engine->DCAcquire(true, 99);
  const auto texts = fake.Texts();
  // This guards the index size() - 2 below, which would wrap around on a list that is too short.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[texts.size() - 2], "CONTROL/IDENTITY/CLOSEDS - \"Flatbed\"");
  EXPECT_EQ(texts.back(), "CONTROL/PARENT/CLOSEDSM - parent=4711");
  EXPECT_EQ(fake.TwainState(), 2);
  EXPECT_EQ(boxes.Count(), 1u);
}

// Unlike a refused enable, or DoOpenDS without a usable source, a refused MSG_OPENDS here leaves
// the manager open when DCAcquire returns.
TEST_F(SourceManagerTest, AcquireWhoseOpenDSIsRefusedLeavesTheManagerOpenUntilTerminate) {
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS).Return(TWRC_FAILURE);
  engine->DCAcquire(false, 99);
  EXPECT_EQ(fake.TwainState(), 3);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS), 0);
  // A second acquisition opens the manager again; the manager refuses, and the engine now
  // believes it closed.
  fake.ClearLog();
  boxes.Clear();
  engine->DCAcquire(false, 99);
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PARENT/OPENDSM - parent=4711", "CONTROL/STATUS/GET S"));
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, DG DAT MSG is out of expected sequence"));
  fake.ClearLog();
  engine->DCTerminate();
  EXPECT_THAT(fake.Log(), IsEmpty());
}

// ---- Virtual slots ------------------------------------------------------------------------

// Records the calls that pass through the slots and the context of every explanation.
class SlotRecordingTwain : public TTwain {
 public:
  using TTwain::TTwain;
  std::vector<std::string> calls;
  std::vector<std::string> contexts;  // "nil" for a nil context

  // The override records and then calls the base, so the triplets still go out and the states
  // advance as with a plain engine.
  void DCDisableDS() override {
    calls.push_back("DCDisableDS");
    TTwain::DCDisableDS();
  }
  bool DCOpenDS() override {
    calls.push_back("DCOpenDS");
    return TTwain::DCOpenDS();
  }
  // This one does not call the base, so any configuration triplet in the log would mean that
  // DCAcquire had bypassed the slot.
  void DCConfigureDS() override { calls.push_back("DCConfigureDS"); }
  void ExplainError(THandle owner, const char* context) override {
    contexts.push_back(context ? context : "nil");
    TTwain::ExplainError(owner, context);
  }
};

TEST_F(SourceManagerTest, OperationsCallOneAnotherThroughTheSlots) {
  auto twain = MakeEngine<SlotRecordingTwain>();
  twain->DCAcquire(false, 99);
  twain->DCTerminate();
  twain->DoOpenDS();
  twain->DoUnOpenDS();
  // DCAcquire accounts for the first two entries, DCTerminate for the disable and DoOpenDS for the
  // last. DoUnOpenDS adds none, since it passes through no slot recorded here.
  EXPECT_THAT(twain->calls, ElementsAre("DCOpenDS", "DCConfigureDS", "DCDisableDS", "DCOpenDS"));
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_CAPABILITY, MSG_SET), 0);  // the override replaced the configuration
}

// A scripted refusal is good for one call, so repeating the call succeeds and brings the engine to
// the state the next step needs. Seven refusals give seven contexts, in the order of the calls.
TEST_F(SourceManagerTest, EachRefusalNamesItsStep) {
  auto twain = MakeEngine<SlotRecordingTwain>();
  fake.On(DG_CONTROL, DAT_PARENT, MSG_OPENDSM).Return(TWRC_FAILURE).Once();
  twain->DCOpenDSM();
  twain->DCOpenDSM();
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT).Return(TWRC_FAILURE).Once();
  twain->DCSelectDS();
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS).Return(TWRC_FAILURE).Once();
  twain->DCOpenDS();
  twain->DCOpenDS();
  fake.On(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS).Return(TWRC_FAILURE).Once();
  twain->DCEnableDS(true);
  // No scripted answer is needed: the enable was just refused, so the source is not enabled and
  // refuses the disable by itself.
  twain->DCDisableDS();
  fake.On(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS).Return(TWRC_FAILURE).Once();
  twain->DCCloseDS();
  twain->DCCloseDS();
  fake.On(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM).Return(TWRC_FAILURE).Once();
  twain->DCCloseDSM();
  EXPECT_THAT(twain->contexts,
              ElementsAre("nil", "", "", "<E_ENABLEDS>", "<E_DISABLEDS>", "<E_CLOSEDS>", "nil"));
}

}  // namespace
}  // namespace Pictavo::Test
