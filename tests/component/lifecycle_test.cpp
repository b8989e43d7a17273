// Construction, loading, destruction and the engine's creation: what reaches the manager, the
// library and the application's hook.
#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::ElementsAre;

class LifecycleTest : public ComponentTest {};

// Each thing the constructor could disturb is put into a known state first, so a wrong result can
// be traced to construction and not to an earlier test. The inner block ends the component's life
// before the final checks, because its loaded library and hidden window are still there while it
// lives.
TEST_F(LifecycleTest, CreateBindsTheManagerAndTouchesNothingElse) {
  SetErrorMode(SEM_FAILCRITICALERRORS);
  // Cleared so that finding FakeDsm::Entry here later shows that construction bound the pointer; a
  // value left by an earlier test would pass unnoticed.
  DSM_Entry = nullptr;
  {
    auto pictavo = MakePictavo();
    EXPECT_TRUE(pictavo->IsTwainPresent());
    EXPECT_EQ(Win32::ModuleLoadCount("TWAIN_32.DLL"), 1);
    EXPECT_EQ(DSM_Entry, &FakeDsm::Entry);
    // SetErrorMode returns the mode it replaces, so this call reads the current mode. It also
    // leaves the mode at 0 afterwards.
    EXPECT_EQ(SetErrorMode(0), SEM_FAILCRITICALERRORS) << "the previous error mode was not restored";
    EXPECT_EQ(Application->OnMessage, baseHook.Event());
    EXPECT_TRUE(fake.Log().empty());
    EXPECT_EQ(Win32::LiveWindows(), baseWindows + 1);  // the hidden window
    EXPECT_TRUE(pictavo->picture->Empty());
    EXPECT_EQ(pictavo->GetSource(0), "");
  }
  ExpectNothingLeft();
  boxes.ExpectNone();
}

// With no library to load, the operations must end quietly: false, an empty name or a "not
// supported" value, no message box and no triplet.
TEST_F(LifecycleTest, NoManagerInstalled) {
  // A second fake that registers no module: LoadLibraryA fails.
  FakeDsm absent(FakeDsm::Options{.RegisterModule = false, .ExportEntry = false, .BindEntry = false});
  // Declared outside the block, so it is still in force while the component is destroyed.
  NoManagerInstalled noManager;
  {
    auto pictavo = MakePictavo();
    EXPECT_FALSE(pictavo->IsTwainPresent());
    pictavo->Loaded();
    EXPECT_EQ(pictavo->GetSource(0), "");
    EXPECT_FALSE(pictavo->SelectSource());
    pictavo->acquire(false);
    // acquire still creates the engine and chains the hook, and sends nothing.
    EXPECT_NE(Application->OnMessage, baseHook.Event());
    EXPECT_EQ(pictavo->DeviceOnLine(), pctbNotSupported);
    EXPECT_EQ(pictavo->CountDSs(), 0);
  }
  // Both logs are checked, because a stray call could land in the second fake or in the fixture's
  // own.
  EXPECT_TRUE(absent.Log().empty());
  EXPECT_TRUE(fake.Log().empty());
  boxes.ExpectNone();
}

TEST_F(LifecycleTest, LibraryWithoutEntryPointCountsAsNoManager) {
  // Here the library itself loads but exports no entry point, so the failure comes one step later
  // than in NoManagerInstalled. The component then has to give back the load it already made,
  // which is why the module count must be 0 while the component is still alive.
  FakeDsm noEntry(FakeDsm::Options{.RegisterModule = true, .ExportEntry = false, .BindEntry = false});
  auto pictavo = MakePictavo();
  EXPECT_FALSE(pictavo->IsTwainPresent());
  EXPECT_EQ(Win32::ModuleLoadCount("TWAIN_32.DLL"), 0) << "the unusable library stays loaded";
  EXPECT_FALSE(pictavo->SelectSource());
  EXPECT_TRUE(noEntry.Log().empty());
}

// Listing opens the manager, walks the sources and closes it again. Three sources take one
// GETFIRST and three GETNEXT, the last of which finds the end of the list. The second "Flatbed"
// keeps its own index, so duplicates are not merged. OpenTwain itself adds nothing to the log, and
// the hook it chained is gone after Loaded.
TEST_F(LifecycleTest, LoadedListsTheSourcesOnceAndLeavesNoEngine) {
  fake.AddSource("Flatbed");
  fake.AddSource("Camera");
  fake.AddSource("Flatbed");
  auto pictavo = MakePictavo();
  pictavo->OpenTwain();  // an engine that exists before is not left behind either
  pictavo->Loaded();
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PARENT/OPENDSM - parent=" + std::to_string(LastParentWindow()),
                                        "CONTROL/IDENTITY/GETFIRST -", "CONTROL/IDENTITY/GETNEXT -",
                                        "CONTROL/IDENTITY/GETNEXT -", "CONTROL/IDENTITY/GETNEXT -",
                                        "CONTROL/PARENT/CLOSEDSM - parent=" + std::to_string(LastParentWindow())));
  EXPECT_EQ(pictavo->GetSource(0), "Flatbed");
  EXPECT_EQ(pictavo->GetSource(1), "Camera");
  EXPECT_EQ(pictavo->GetSource(2), "Flatbed");
  EXPECT_EQ(Application->OnMessage, baseHook.Event());
}

// Loaded does not skip the listing at design time, and the manager it opens is closed again: one
// OPENDSM, one CLOSEDSM.
TEST_F(LifecycleTest, LoadedInTheDesignerListsTheSourcesToo) {
  fake.AddSource("Flatbed");
  auto pictavo = MakePictavo();
  pictavo->SetDesigning(true);
  pictavo->Loaded();
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_OPENDSM), 1);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM), 1);
  EXPECT_EQ(pictavo->GetSource(0), "Flatbed");
}

// The order of destruction cannot be seen from the end result, so it is sampled from inside the
// manager's answers. DISABLEDS is the first triplet sent, so the hook must be back by then;
// CLOSEDSM is the last, so the library must still be loaded at that point. The three triplets take
// the conversation from state 5 through 4 and 3 down to 2.
TEST_F(LifecycleTest, DestroyRestoresTheHookThenEndsTheConversationThenReleasesTheLibrary) {
  fake.AddSource("Flatbed");
  auto pictavo = MakePictavo();
  pictavo->acquire(false);
  ASSERT_EQ(fake.TwainState(), 5);
  // This and the -1 below are failing values: if a callback never runs, the expectations at the
  // end do not pass by accident.
  bool hookRestoredFirst = false;
  int loadsDuringTerminate = -1;
  fake.On(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS).Fill([&](TW_MEMREF) {
    hookRestoredFirst = Application->OnMessage == baseHook.Event();
  });
  fake.On(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM).Fill([&](TW_MEMREF) {
    loadsDuringTerminate = Win32::ModuleLoadCount("TWAIN_32.DLL");
  });
  // Drops the triplets acquire sent, so the exact list below covers destruction alone.
  fake.ClearLog();
  pictavo.reset();
  EXPECT_THAT(fake.Texts(), ElementsAre(::testing::StartsWith("CONTROL/USERINTERFACE/DISABLEDS S"),
                                        ::testing::StartsWith("CONTROL/IDENTITY/CLOSEDS"),
                                        ::testing::StartsWith("CONTROL/PARENT/CLOSEDSM")));
  EXPECT_TRUE(hookRestoredFirst);
  EXPECT_EQ(loadsDuringTerminate, 1) << "the library was released before the conversation ended";
  EXPECT_EQ(fake.TwainState(), 2);
  ExpectNothingLeft();
}

// ---- OpenTwain ----

struct ParentCase {
  const char* name;
  // False gives the component a plain TComponent as owner, which has no window to offer.
  bool ownerIsForm;
  bool mainForm;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of its raw bytes.
void PrintTo(const ParentCase& c, std::ostream* os) { *os << c.name; }

class ParentWindowTest : public LifecycleTest, public ::testing::WithParamInterface<ParentCase> {};

TEST_P(ParentWindowTest, OwnerFormWinsOverMainFormWhichWinsOverHiddenWindow) {
  const ParentCase& c = GetParam();
  // Both forms and the plain owner exist in all four cases, so the windows that must not be chosen
  // are real ones and can be compared against.
  TOwned<TForm> mainForm(new TForm(nullptr));
  TOwned<TForm> ownerForm(new TForm(nullptr));
  TOwned<TComponent> plainOwner(new TComponent(nullptr));
  if (c.mainForm) Application->SetMainForm(mainForm.get());
  TPictavo* pictavo = new TPictavo(c.ownerIsForm ? static_cast<TComponent*>(ownerForm.get()) : plainOwner.get());
  // The parent window becomes visible in the log only when the manager is opened, which
  // SelectSource does.
  pictavo->SelectSource();
  // A null handle stands for "neither form". With both forms present the owner's handle is
  // expected; with a plain owner and a main form, the main form's.
  const HWND expected = c.ownerIsForm ? ownerForm->Handle() : c.mainForm ? mainForm->Handle() : HWND{};
  if (expected != HWND{}) {
    EXPECT_EQ(LastParentWindow(), HandleValue(expected));
  } else {
    // The hidden window: a window of ours that is neither form.
    EXPECT_NE(LastParentWindow(), HandleValue(mainForm->Handle()));
    EXPECT_NE(LastParentWindow(), HandleValue(ownerForm->Handle()));
    EXPECT_TRUE(IsWindow(LastParentWindow()));
  }
  // Freed by hand while its owner and the main form still exist; the TOwned objects are released
  // only at the end of the test.
  pictavo->Free();
}

INSTANTIATE_TEST_SUITE_P(Choices, ParentWindowTest,
                         ::testing::Values(ParentCase{"OwnerFormAndMainForm", true, true},
                                           ParentCase{"OwnerFormOnly", true, false},
                                           ParentCase{"MainFormOnly", false, true},
                                           ParentCase{"Neither", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, TheEngineCarriesTheApplicationIdentity) {
  auto pictavo = MakePictavo();
  pictavo->SetManufacturer("M");
  pictavo->SetProductFamily(std::string(40, 'F'));
  pictavo->SetProductName("Scanner App");
  pictavo->SelectSource();
  ASSERT_FALSE(fake.Log().empty());
  // The first logged triplet already carries the application's identity as its origin. The
  // structure is copied once and all fields are checked on the copy.
  const TDCIdentity seen = *static_cast<const TDCIdentity*>(fake.Log().front().Origin);
  EXPECT_EQ(seen.Version.MajorNum, 1);
  EXPECT_EQ(seen.Version.MinorNum, 1);
  EXPECT_EQ(seen.Version.Language, 8);
  EXPECT_EQ(seen.Version.Country, 1);
  EXPECT_STREQ(seen.Version.Info, "1.1");
  EXPECT_EQ(seen.ProtocolMajor, 1);
  EXPECT_EQ(seen.ProtocolMinor, 6);
  // The mask limits the comparison to the low 16 bits, so bits set in the high word do not matter.
  EXPECT_EQ(seen.SupportedGroups & 0xFFFFu, DG_CONTROL | DG_IMAGE);
  EXPECT_STREQ(seen.Manufacturer, "M");
  // Of the 40 characters set above, 33 arrive. With the terminating zero they fill the 34 bytes of
  // a TWAIN TW_STR32.
  EXPECT_EQ(std::string(seen.ProductFamily), std::string(33, 'F')) << "a longer identity string is cut to 33";
  EXPECT_STREQ(seen.ProductName, "Scanner App");
}

// The engine takes the identity when it is created, so a later change waits until CloseTwain has
// dropped that engine and the next call makes a new one. SelectSource follows each step because
// OpenTwain sends no triplet that would show the identity.
TEST_F(LifecycleTest, ANewIdentityReachesTheManagerOnlyWithTheNextEngine) {
  auto pictavo = MakePictavo();
  pictavo->OpenTwain();
  pictavo->SetProductName("Renamed");
  pictavo->OpenTwain();  // changes nothing
  pictavo->SelectSource();
  EXPECT_STREQ(static_cast<const TDCIdentity*>(fake.Log().back().Origin)->ProductName, "TPictavo");
  pictavo->CloseTwain();
  fake.ClearLog();
  pictavo->SelectSource();
  EXPECT_STREQ(static_cast<const TDCIdentity*>(fake.Log().back().Origin)->ProductName, "Renamed");
}

// A different hook is installed after construction. If CloseTwain put back a hook without having
// chained one, it would overwrite this handler.
TEST_F(LifecycleTest, CloseTwainWithoutEngineLeavesTheHookAlone) {
  auto pictavo = MakePictavo();
  CountingHook other;
  Application->OnMessage = other.Event();
  pictavo->CloseTwain();
  EXPECT_EQ(Application->OnMessage, other.Event());
  // The local hook is destroyed at the end of the test, so the application must not keep an event
  // that refers to it.
  Application->OnMessage = baseHook.Event();
}

}  // namespace
}  // namespace Pictavo::Test
