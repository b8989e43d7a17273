// Opening the manager, listing and choosing sources, opening them by name.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::ElementsAre;

// Exercises a TWAIN data source manager's session side: opening and closing it, walking its list
// of sources, finding the default and opening a source by name or Id. In nearly every test an
// application identity goes through OpenManager, which fills in its Id, and the same record is
// then the origin of the later calls. The manager answers in the records it is given, so the tests
// read results from there and, after a failure, ask Status for the condition code. The
// parameterized suites run one body over several configuration files, objects that are not files,
// and requested names.
class DsmIdentityTest : public DsmTest {};

TEST_F(DsmIdentityTest, OpenDsmAssignsEachApplicationItsOwnId) {
  TDCIdentity first = MakeApplication("First");
  TDCIdentity second = MakeApplication("Second");
  // Only the second application declares DF_APP2, and it must do so before opening, because the
  // manager answers in this same record. The first stays without it as the control, so its groups
  // must come back as exactly DG_CONTROL | DG_IMAGE.
  second.SupportedGroups |= DF_APP2;
  ASSERT_EQ(OpenManager(first), TWRC_SUCCESS);
  ASSERT_EQ(OpenManager(second), TWRC_SUCCESS);
  EXPECT_NE(Field(first.Id), 0u);
  EXPECT_NE(Field(second.Id), 0u);
  EXPECT_NE(Field(first.Id), Field(second.Id));
  // A TWAIN 2 application learns that the manager is one too; an older one is left as it was.
  EXPECT_EQ(Field(second.SupportedGroups) & DF_DSM2, DF_DSM2);
  EXPECT_EQ(Field(first.SupportedGroups), DG_CONTROL | DG_IMAGE);
  EXPECT_EQ(CloseManager(first), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(second), TWRC_SUCCESS);
}

TEST_F(DsmIdentityTest, OpenAndCloseDsmWithoutAParentRecordAreAccepted) {
  // Linux applications have no window to give: a null pData opens and closes the manager.
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(Call(app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);
  EXPECT_NE(Field(app.Id), 0u);
  EXPECT_EQ(Call(app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_SUCCESS);
  EXPECT_EQ(Call(app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_FAILURE) << "closed once";
}

TEST_F(DsmIdentityTest, ListingGivesBuiltInSourcesThenUsableModulesThenEndOfList) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  // Starts as 0, which is TWRC_SUCCESS, so the check for TWRC_ENDOFLIST can pass only if
  // ListSources stored the code that ended the walk.
  TW_UINT16 end = 0;
  // The duplicate module (the virtual scanner's name in other letter case), the module without
  // DS_Entry and the README are left out.
  EXPECT_THAT(ListSources(app, &end), ElementsAre(kVirtualScannerName, kTestSourceName));
  EXPECT_EQ(end, TWRC_ENDOFLIST);
  TDCIdentity source{};
  EXPECT_EQ(Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source), TWRC_ENDOFLIST) << "the end stays";
  // Each walk starts again at the top.
  EXPECT_EQ(Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source), TWRC_SUCCESS);
  EXPECT_STREQ(source.ProductName, kVirtualScannerName);
}

TEST_F(DsmIdentityTest, ListedSourcesCarryDistinctStableIdsAndOpenByThem) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  // Collects an (Id, name) pair for each source until a call returns anything but TWRC_SUCCESS. An
  // error therefore ends the walk just as the end of the list does, and the size check below is
  // what notices a walk cut short.
  const auto walk = [&] {
    std::vector<std::pair<TW_UINT32, std::string>> listed;
    TDCIdentity source{};
    for (TW_UINT16 rc = Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source); rc == TWRC_SUCCESS;
         rc = Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source)) {
      listed.emplace_back(Field(source.Id), source.ProductName);
    }
    return listed;
  };
  const auto first = walk();
  // Must stop the test on failure, since both elements are indexed from here on.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0].first, 0u);
  EXPECT_NE(first[1].first, 0u);
  EXPECT_NE(first[0].first, first[1].first);
  EXPECT_NE(first[0].first, Field(app.Id)) << "no source shares an application's Id";
  // Compares whole vectors of pairs, so Ids, names and order must all repeat.
  EXPECT_EQ(walk(), first) << "the same Ids at every listing";
  TDCIdentity byDefault{};
  ASSERT_EQ(Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &byDefault), TWRC_SUCCESS);
  EXPECT_NE(Field(byDefault.Id), 0u);
  // The second listed source, opened by its Id alone (no name), is that source, with that Id.
  TDCIdentity wanted{};
  // Everything else in the record is zero, so the product name is empty, and an empty name alone
  // would ask for the default source. Getting the second source back shows that the Id was used.
  wanted.Id = first[1].first;
  ASSERT_EQ(OpenSource(app, wanted), TWRC_SUCCESS);
  EXPECT_STREQ(wanted.ProductName, first[1].second.c_str());
  EXPECT_EQ(Field(wanted.Id), first[1].first);
  EXPECT_EQ(CloseSource(app, wanted), TWRC_SUCCESS);
  // A second application sees the same Ids in this session.
  TDCIdentity other = MakeApplication("Other");
  // The first application is still open here, so the new Id has to differ from those of the
  // sources already listed.
  ASSERT_EQ(OpenManager(other), TWRC_SUCCESS);
  EXPECT_NE(Field(other.Id), first[0].first);
  EXPECT_NE(Field(other.Id), first[1].first);
}

TEST_F(DsmIdentityTest, GetNextBeforeGetFirstIsOutOfSequence) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  TDCIdentity source{};
  // No MSG_GETFIRST has started a walk in this session, so there is no position to move on from.
  EXPECT_EQ(Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source), TWRC_FAILURE);
  EXPECT_EQ(Status(app), TWCC_SEQERROR);
}

TEST_F(DsmIdentityTest, WithoutATerminalUserSelectAnswersTheDefaultSource) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  // Filled in beforehand with a source that is not the default, so the virtual scanner's name
  // below can only come from the manager's answer.
  TDCIdentity chosen = SourceNamed(kTestSourceName);
  EXPECT_EQ(Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_SUCCESS);
  EXPECT_STREQ(chosen.ProductName, kVirtualScannerName);
  // The remembered choice lives in twain_32.conf inside this directory, so a missing directory
  // means that nothing was written.
  EXPECT_FALSE(std::filesystem::exists(ConfigDirectory() / "pictavo")) << "nobody chose, nothing is remembered";
}

TEST_F(DsmIdentityTest, AnIdentityRecordNeedNotBeAligned) {
  // TWAIN records are packed to 2 bytes: inside another packed record an identity may start
  // at any even address.
#pragma pack(push, 2)
  struct Packed {
    // These two bytes push the identity to offset 2, and packing to 2 keeps the compiler from
    // padding after them.
    TW_UINT16 before;
    TDCIdentity app;
  };
#pragma pack(pop)
  // Fixing the start at a multiple of 8 makes the misalignment certain: with the record at address
  // 16, the identity lies at 18, and 18 % 4 is 2.
  alignas(8) Packed packed{0, MakeApplication("Packed")};
  // Checks the test's own premise; with an aligned identity the calls below would prove nothing.
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(&packed.app) % 4, 2u);
  ASSERT_EQ(OpenManager(packed.app), TWRC_SUCCESS);
  EXPECT_THAT(ListSources(packed.app), ::testing::Contains(kVirtualScannerName));
  TDCIdentity scanner = SourceNamed(kVirtualScannerName);
  ASSERT_EQ(OpenSource(packed.app, scanner), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(packed.app, scanner), TWRC_SUCCESS);
  EXPECT_EQ(CloseManager(packed.app), TWRC_SUCCESS);
}

struct RememberedCase {
  const char* file;
  const char* expectedDefault;
};

class DsmRememberedDefaultTest : public DsmTest, public ::testing::WithParamInterface<RememberedCase> {};

TEST_P(DsmRememberedDefaultTest, GetDefaultAnswersTheRememberedSourceIfInstalledElseTheFirst) {
  // Written before the manager opens, so that the session finds the file from its beginning.
  WriteConfigFile(GetParam().file);
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  TDCIdentity byDefault{};
  ASSERT_EQ(Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &byDefault), TWRC_SUCCESS);
  EXPECT_STREQ(byDefault.ProductName, GetParam().expectedDefault);
  // The empty name of MSG_OPENDS opens that same default source.
  TDCIdentity opened = SourceNamed("");
  ASSERT_EQ(OpenSource(app, opened), TWRC_SUCCESS);
  EXPECT_STREQ(opened.ProductName, GetParam().expectedDefault);
  EXPECT_EQ(CloseSource(app, opened), TWRC_SUCCESS);
}

// Rows two and three show that letter case, surrounding blanks and a carriage return do not
// matter, that the last default line wins, and that it needs no final newline. A name that is
// unknown, empty or too long (44 characters) falls back to the first source. In the garbage row
// the text "default=" is present but does not begin its line.
INSTANTIATE_TEST_SUITE_P(
    Files, DsmRememberedDefaultTest,
    ::testing::Values(RememberedCase{"default=Pictavo Test Source\n", kTestSourceName},
                      RememberedCase{"# written by hand\r\n  default=pictavo test source  \r\n", kTestSourceName},
                      RememberedCase{"default=Pictavo Virtual Scanner\ndefault=Pictavo Test Source", kTestSourceName},
                      RememberedCase{"default=No Such Scanner\n", kVirtualScannerName},
                      RememberedCase{"default=\n", kVirtualScannerName},
                      RememberedCase{"default=A name far longer than any TW_STR32 can hold\n", kVirtualScannerName},
                      RememberedCase{"\x01\xff garbage =default=\n\n", kVirtualScannerName},
                      RememberedCase{"", kVirtualScannerName}));

// The default line begins at byte 100001, after 100000 '#' characters and a newline. Reading the
// whole file would therefore answer the test source instead of the virtual scanner.
TEST_F(DsmIdentityTest, AHugeRememberFileIsReadOnlyUpToItsBound) {
  // The only usable line lies far past what the manager reads; its start must not count either.
  WriteConfigFile(std::string(100000, '#') + "\ndefault=Pictavo Test Source\n");
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  TDCIdentity byDefault{};
  ASSERT_EQ(Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &byDefault), TWRC_SUCCESS);
  EXPECT_STREQ(byDefault.ProductName, kVirtualScannerName);
}

// Something other than a regular file where the configuration file belongs: ignored, and
// never waited for.
struct NotAFileCase {
  const char* name;
  // Creates the object at the given path; the directory above already exists when this is called.
  void (*make)(const std::filesystem::path& file);
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// messages; without it the parameter would appear as raw bytes.
void PrintTo(const NotAFileCase& c, std::ostream* out) { *out << c.name; }

class DsmConfigurationNotAFileTest : public DsmTest, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(DsmConfigurationNotAFileTest, IsIgnoredWithoutWaiting) {
  const auto file = ConfigDirectory() / "pictavo" / "twain_32.conf";
  // Neither mkfifo nor create_directory makes missing parents, so they have to be there first.
  std::filesystem::create_directories(file.parent_path());
  GetParam().make(file);
  // A manager stuck opening a FIFO is let go by opening its other end after a while, so that
  // the test fails instead of hanging; a sound manager never has the FIFO open.
  std::atomic<bool> done = false, released = false;
  std::thread watchdog([&] {
    // Waits at most 50 times 100 ms, about five seconds, and looks at done each time so that a
    // normal run ends quickly.
    for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done) return;
    // With O_NONBLOCK, opening a FIFO for writing fails at once unless some reader has it open or
    // is waiting to open it. A valid descriptor therefore shows that the manager was stuck, and
    // the open itself lets it go. A directory cannot be opened for writing, so that case never
    // sets released.
    const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
      released = true;
      ::close(writer);
    }
  });
  TDCIdentity app = MakeApplication("App");
  // Starts as a failure so that a manager that did not open is still reported by the assertion
  // after the join.
  TW_UINT16 rc = TWRC_FAILURE;
  TDCIdentity byDefault{};
  ::testing::internal::CaptureStderr();
  // A plain if instead of ASSERT_EQ: returning here would destroy a thread that is still joinable,
  // which ends the whole process through std::terminate, and would leave stderr captured.
  if (OpenManager(app) == TWRC_SUCCESS) rc = Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &byDefault);
  const std::string notes = ::testing::internal::GetCapturedStderr();
  // Set before the join, which would otherwise last until the watchdog's time is up. The checks
  // follow the join, when released can no longer change.
  done = true;
  watchdog.join();
  EXPECT_FALSE(released) << "the manager waited in open(2) for a writer";
  ASSERT_EQ(rc, TWRC_SUCCESS);
  EXPECT_STREQ(byDefault.ProductName, kVirtualScannerName);
  EXPECT_THAT(notes, ::testing::HasSubstr("not a regular file"));
}

// The last argument turns each case's name into the suffix of its test name, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DsmConfigurationNotAFileTest,
    ::testing::Values(NotAFileCase{"Fifo",
                                   [](const std::filesystem::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
                      NotAFileCase{"Directory", [](const std::filesystem::path& file) { create_directory(file); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenByNameCase {
  const char* asked;
  TW_UINT16 rc;
  const char* opened;   // nullptr when refused
  TW_UINT16 condition;  // the status of a refusal
};

class DsmOpenByNameTest : public DsmTest, public ::testing::WithParamInterface<OpenByNameCase> {};

TEST_P(DsmOpenByNameTest, OpenDsFindsTheSourceByProductName) {
  const OpenByNameCase& c = GetParam();
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  TDCIdentity source = SourceNamed(c.asked);
  ASSERT_EQ(OpenSource(app, source), c.rc);
  // A refused source gets no Id and is not open, so this branch leaves without closing it.
  if (c.opened == nullptr) {
    EXPECT_EQ(Field(source.Id), 0u);
    // The engine asks with its SourceID as destination, whose Id is still 0.
    EXPECT_EQ(Status(app, &source), c.condition);
    return;
  }
  EXPECT_STREQ(source.ProductName, c.opened);
  EXPECT_NE(Field(source.Id), 0u);
  EXPECT_NE(Field(source.Id), Field(app.Id));
  // The request carried only a name, so a matching manufacturer shows that the record was filled
  // from the source's identity and not just handed back.
  if (std::strcmp(c.opened, kTestSourceName) == 0) {
    EXPECT_STREQ(source.Manufacturer, "Pictavo Tests");
  }
  EXPECT_EQ(CloseSource(app, source), TWRC_SUCCESS);
}

// The last row lacks only the final letter, so a match on the beginning of a name is not enough.
// The empty name asks for the default, which is the built-in source here.
INSTANTIATE_TEST_SUITE_P(Names, DsmOpenByNameTest,
                         ::testing::Values(OpenByNameCase{kTestSourceName, TWRC_SUCCESS, kTestSourceName, 0},
                                           OpenByNameCase{"PICTAVO TEST SOURCE", TWRC_SUCCESS, kTestSourceName, 0},
                                           OpenByNameCase{"", TWRC_SUCCESS, kVirtualScannerName, 0},
                                           OpenByNameCase{"No Such Scanner", TWRC_FAILURE, nullptr, TWCC_NODS},
                                           OpenByNameCase{"Pictavo Test Sourc", TWRC_FAILURE, nullptr, TWCC_NODS}));

TEST_F(DsmIdentityTest, AnUnterminatedProductNameIsReadWithinItsField) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  TDCIdentity source{};
  // Fills the terminator's place too, so a search for the end of the string has to stop at the
  // field's size. The name read that way matches no source and is refused like any unknown one.
  std::memset(source.ProductName, 'x', sizeof(source.ProductName));  // no zero anywhere
  std::memset(source.ProductFamily, 'y', sizeof(source.ProductFamily));
  EXPECT_EQ(OpenSource(app, source), TWRC_FAILURE);
  EXPECT_EQ(Status(app), TWCC_NODS);
}

TEST_F(DsmIdentityTest, ASourceThatRefusesToOpenExplainsWhyThroughTheManagersStatus) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  Probe().refuseOpen = true;
  TDCIdentity source = SourceNamed(kTestSourceName);
  EXPECT_EQ(OpenSource(app, source), TWRC_FAILURE);
  // The source is not open, so the manager has to answer for it. TWCC_LOWMEMORY instead of
  // TWCC_NODS shows that the source's own reason was kept.
  EXPECT_EQ(Status(app, &source), TWCC_LOWMEMORY);
  // Not open: closing it is out of sequence, and it can be opened once it agrees.
  EXPECT_EQ(CloseSource(app, source), TWRC_FAILURE);
  EXPECT_EQ(Status(app), TWCC_SEQERROR);
  Probe().refuseOpen = false;
  // Uses the same record again, so the refusal must have left it fit for another attempt.
  EXPECT_EQ(OpenSource(app, source), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(app, source), TWRC_SUCCESS);
}

TEST_F(DsmIdentityTest, TheSourceGetsTheEntryPointThenItsIdentityWithTheAssignedId) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  TakeReceived();  // the identity request of the listing
  TDCIdentity source = SourceNamed(kTestSourceName);
  ASSERT_EQ(OpenSource(app, source), TWRC_SUCCESS);
  // Exactly these two triplets, in this order: the entry point comes first so that the source
  // already has the manager's memory functions when it is asked to open.
  EXPECT_THAT(TakeReceived(), ElementsAre(ReceivedTriplet{app.Id, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET},
                                          ReceivedTriplet{app.Id, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS}));
  const TestSourceProbe& probe = Probe();
  // The identity handed to the source must already carry the Id that the application sees.
  EXPECT_EQ(Field(probe.self.Id), Field(source.Id));
  EXPECT_EQ(Field(probe.application.Id), Field(app.Id));
  EXPECT_EQ(Field(probe.entryPoint.Size), sizeof(TDCEntryPoint));
  EXPECT_NE(Field(probe.entryPoint.DSM_MemAllocate), nullptr);
  EXPECT_EQ(CloseSource(app, source), TWRC_SUCCESS);
  // Taking the triplets above also emptied the record, so only the close is left here.
  EXPECT_THAT(TakeReceived(), ElementsAre(ReceivedTriplet{app.Id, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS}));
}

TEST_F(DsmIdentityTest, OnlyDsmEntryIsExported) {
  const HMODULE module = GetModuleHandleA("TWAIN_32.DLL");
  // Finding this symbol proves that the module handle is good; otherwise the null expected below
  // would mean nothing.
  EXPECT_NE(GetProcAddress(module, "DSM_Entry"), nullptr);
  // Pictavo::Dsm::TheManager(), an internal function with external linkage.
  EXPECT_EQ(GetProcAddress(module, "_ZN7Pictavo3Dsm10TheManagerEv"), nullptr);
}

}  // namespace
}  // namespace Pictavo::Test
