// Source modules: which files of the sources directory become sources, and which do not.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks which files of the sources directory the manager loads as source modules and what it
// writes to stderr about those it refuses. The fixture points PICTAVO_TWAIN_SOURCES at a directory
// below the test's configuration directory; a test puts modules, links or broken files there, and
// ListFresh runs a whole manager session and hands back the listed names and the notes. Files,
// modes and environment must be ready before the manager opens, because its set of modules is
// settled then. A refusal usually shows twice, as a name missing from the list and as a note
// giving the reason.
class DsmModulesTest : public DsmTest {
 protected:
  void SetUp() override {
    DsmTest::SetUp();
    FDirectory = ConfigDirectory() / "sources";
    std::filesystem::create_directories(FDirectory);
    // The final 1 lets setenv replace a value that is already there.
    setenv("PICTAVO_TWAIN_SOURCES", FDirectory.c_str(), 1);
  }

  void Install(const char* fileName, mode_t mode) {
    const auto target = FDirectory / fileName;
    // Throws if the target exists, so a test can install each file name only once.
    std::filesystem::copy_file(DSM_TEST_SOURCE_MODULE, target);
    // The copy's mode depends on the built file, while chmod sets exactly the bits asked for,
    // whatever the umask.
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
  }

  // The sources listed in a fresh manager session, and what the manager noted meanwhile.
  std::vector<std::string> ListFresh(std::string* notes = nullptr) {
    TDCIdentity app = MakeApplication("App");
    ::testing::internal::CaptureStderr();
    const TW_UINT16 opened = OpenManager(app);
    // Capturing ends before anything is checked or listed, so the notes hold only what opening the
    // manager wrote, and stderr is restored even if opening failed.
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    if (notes != nullptr) *notes = stderrText;
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // list.
    EXPECT_EQ(opened, TWRC_SUCCESS);
    std::vector<std::string> names = ListSources(app);
    EXPECT_EQ(CloseManager(app), TWRC_SUCCESS);
    return names;
  }

  std::filesystem::path FDirectory;
};

TEST_F(DsmModulesTest, AModuleInTheDirectoryBecomesASource) {
  Install("scanner.so", 0755);
  EXPECT_THAT(ListFresh(), ElementsAre(kVirtualScannerName, kTestSourceName));
}

TEST_F(DsmModulesTest, ModulesAreUnloadedWhenTheLastApplicationClosesTheManager) {
  Install("scanner.so", 0755);
  const std::string path = (FDirectory / "scanner.so").string();
  TDCIdentity first = MakeApplication("First");
  TDCIdentity second = MakeApplication("Second");
  ASSERT_EQ(OpenManager(first), TWRC_SUCCESS);
  ASSERT_EQ(OpenManager(second), TWRC_SUCCESS);
  auto loaded = [&] {
    // RTLD_NOLOAD gives a handle only if the module is already in the process, so asking does not
    // load it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // The handle counts as one more reference. Without giving it back, the question itself would
    // keep the module loaded and the last check would fail.
    if (module != nullptr) dlclose(module);
    return module != nullptr;
  };
  EXPECT_TRUE(loaded());
  ASSERT_EQ(CloseManager(first), TWRC_SUCCESS);
  EXPECT_TRUE(loaded()) << "the second application still lists its sources";
  ASSERT_EQ(CloseManager(second), TWRC_SUCCESS);
  EXPECT_FALSE(loaded());
}

TEST_F(DsmModulesTest, AWorldWritableDirectoryIsNotTrusted) {
  Install("scanner.so", 0755);
  // The module keeps its mode 0755, so the directory alone is the reason for the refusal.
  ASSERT_EQ(chmod(FDirectory.c_str(), 0777), 0);
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  EXPECT_THAT(notes, HasSubstr("world-writable"));
  EXPECT_THAT(notes, HasSubstr(FDirectory.string()));
}

TEST_F(DsmModulesTest, AWorldWritableModuleIsNotLoaded) {
  // Mode 0757 lets others write but not the group, so the note has to name the world-writable bit.
  Install("scanner.so", 0757);
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  EXPECT_THAT(notes, HasSubstr("scanner.so: it is world-writable"));
}

// What another user could have changed: the module, its directory, a directory above. Each
// case sets the test up from a module installed with mode 0755 in a directory of mode 0755.
struct UntrustedCase {
  const char* name;
  // Runs after the module is installed and may change the module, this directory or the one above
  // it.
  void (*spoil)(const std::filesystem::path& directory);  // the sources directory
  // Text that must appear in the notes, so that a refusal for some other reason does not pass.
  const char* noted;
};

void PrintTo(const UntrustedCase& c, std::ostream* out) { *out << c.name; }

// The number is repeated in the text expected for ModuleOfAnotherUser, so the two must change
// together.
constexpr uid_t kAnotherUser = 12345;

// A failed assertion in a helper is recorded but leaves only the helper; the calling test goes on.
void Chmod(const std::filesystem::path& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0); }

// Changing owners needs root; elsewhere those cases are skipped.
void Chown(const std::filesystem::path& path) {
  // lchown would change a link itself and not its target, and a group of -1 leaves the group as it
  // is. GTEST_SKIP returns from this function only, so the test body has to look for the skip
  // itself.
  if (lchown(path.c_str(), kAnotherUser, static_cast<gid_t>(-1)) != 0) GTEST_SKIP() << "cannot change owners here";
}

class DsmUntrustedModuleTest : public DsmModulesTest, public ::testing::WithParamInterface<UntrustedCase> {};

TEST_P(DsmUntrustedModuleTest, IsNotLoaded) {
  Install("scanner.so", 0755);
  GetParam().spoil(FDirectory);
  // Without this the test would go on with a module nobody spoiled, find it listed and fail where
  // it should be skipped.
  if (IsSkipped()) return;
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  EXPECT_THAT(notes, HasSubstr(GetParam().noted));
}

// Apart from the link case, each row changes a single mode or owner and leaves the rest sound, so
// the expected text can have only that cause.
INSTANTIATE_TEST_SUITE_P(
    Cases, DsmUntrustedModuleTest,
    ::testing::Values(
        UntrustedCase{"GroupWritableModule", [](const auto& d) { Chmod(d / "scanner.so", 0775); },
                      "scanner.so: it is group-writable"},
        UntrustedCase{"ModuleOfAnotherUser", [](const auto& d) { Chown(d / "scanner.so"); },
                      "scanner.so: it belongs to another user (uid 12345)"},
        UntrustedCase{"GroupWritableDirectory", [](const auto& d) { Chmod(d, 0775); }, "it is group-writable"},
        UntrustedCase{"DirectoryOfAnotherUser", [](const auto& d) { Chown(d); }, "it belongs to another user"},
        UntrustedCase{"DirectoryAboveWritableByAll", [](const auto& d) { Chmod(d.parent_path(), 0777); },
                      "is world-writable, so another user could plant code there"},
        UntrustedCase{"LinkIntoAWorldWritableDirectory",
                      [](const auto& d) {
                        // The module keeps mode 0755 and the link lies in a sound directory; only
                        // the directory where the real file lies is writable by all. Checking the
                        // link's own path would miss it.
                        const auto open = d.parent_path() / "open";
                        std::filesystem::create_directory(open);
                        Chmod(open, 0777);
                        // Moves the module instead of copying it, because the link below needs the
                        // name to be free.
                        std::filesystem::rename(d / "scanner.so", open / "scanner.so");
                        std::filesystem::create_symlink(open / "scanner.so", d / "scanner.so");
                      },
                      "it is world-writable, so another user could have changed it"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DsmModulesTest, AStickyWorldWritableDirectoryAboveIsTrusted) {
  // As /tmp: nobody can replace what lies in it and belongs to another.
  Install("scanner.so", 0755);
  // The leading 1 is the sticky bit. The same directory with plain 0777 is refused in the
  // DirectoryAboveWritableByAll case, so this bit alone makes the difference.
  ASSERT_EQ(chmod(FDirectory.parent_path().c_str(), 01777), 0);
  EXPECT_THAT(ListFresh(), ElementsAre(kVirtualScannerName, kTestSourceName));
}

TEST_F(DsmModulesTest, ALinkToATrustedModuleIsFollowed) {
  const auto elsewhere = ConfigDirectory() / "lib";
  std::filesystem::create_directory(elsewhere);
  std::filesystem::copy_file(DSM_TEST_SOURCE_MODULE, elsewhere / "scanner.so");
  // The counterpart of LinkIntoAWorldWritableDirectory: here the directory that holds the real
  // file is sound, so being reached through a link is no reason to refuse.
  std::filesystem::create_symlink(elsewhere / "scanner.so", FDirectory / "scanner.so");
  EXPECT_THAT(ListFresh(), ElementsAre(kVirtualScannerName, kTestSourceName));
}

TEST_F(DsmModulesTest, ARelativeDirectoryIsRefused) {
  Install("scanner.so", 0755);
  const auto here = std::filesystem::current_path();
  // From here "sources" names the real directory with its good module, so the refusal comes from
  // the path being relative and not from a missing directory.
  std::filesystem::current_path(ConfigDirectory());
  setenv("PICTAVO_TWAIN_SOURCES", "sources", 1);
  std::string notes;
  const auto listed = ListFresh(&notes);
  // The working directory belongs to the whole process, so it is put back before the checks, which
  // is why the list is kept in a variable.
  std::filesystem::current_path(here);
  EXPECT_THAT(listed, ElementsAre(kVirtualScannerName));
  EXPECT_THAT(notes, HasSubstr("PICTAVO_TWAIN_SOURCES=sources: not an absolute path"));
}

TEST_F(DsmModulesTest, NotesEscapeControlCharactersInFileNames) {
  {
    // The name holds an escape sequence that clears a terminal, and a newline. The enclosing block
    // closes the stream, so the content is on disk before the manager looks.
    std::ofstream broken(FDirectory / "evil\x1b[2J\n.so");
    broken << "not an ELF file";
  }
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  // Each control byte becomes four visible characters: 0x1B is written as \x1B and 0x0A as \x0A.
  EXPECT_THAT(notes, HasSubstr("evil\\x1B[2J\\x0A.so"));
  EXPECT_EQ(notes.find('\x1b'), std::string::npos) << notes;
  // An unescaped newline in the file name would make this count 2.
  EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 1) << "one note, one line";
}

// A source's name with a control character is not listed: names are shown on terminals.
struct SourceNameCase {
  const char* name;
  const char* productName;
  bool listed;
};

void PrintTo(const SourceNameCase& c, std::ostream* out) { *out << c.name; }

class DsmSourceNameTest : public DsmTest, public ::testing::WithParamInterface<SourceNameCase> {};

TEST_P(DsmSourceNameTest, IsListedOnlyWithoutControlCharacters) {
  // Loaded here first, so that the name can be set before the manager asks for it.
  void* module = dlopen(DSM_TEST_SOURCE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  // A file opened twice in one process is loaded once, so the manager meets the module that
  // already carries this name. strcpy checks no length, so the names in the cases must fit the
  // probe's field.
  std::strcpy(Probe().productName, GetParam().productName);
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  const std::vector<std::string> names = ListSources(app);
  EXPECT_EQ(CloseManager(app), TWRC_SUCCESS);
  // Reset while the module is still loaded, and before the checks, so that the name does not reach
  // later tests.
  Probe().productName[0] = '\0';
  dlclose(module);
  if (GetParam().listed) {
    EXPECT_THAT(names, ElementsAre(kVirtualScannerName, GetParam().productName));
  } else {
    EXPECT_THAT(names, ElementsAre(kVirtualScannerName));
  }
}

// 0x9B is the single-character form of ESC followed by '[', and in UTF-8 it is written C2 9B; both
// forms are refused. The letter ä is C3 A4 in UTF-8 and E4 in Latin-1, and both pass, although a
// lone E4 is not valid UTF-8. The literals are split before "1m" because a hex escape would
// otherwise take in the digit 1.
INSTANTIATE_TEST_SUITE_P(Names, DsmSourceNameTest,
                         ::testing::Values(SourceNameCase{"Escape", "Scanner\x1b[2J", false},
                                           SourceNameCase{"Delete", "Scanner\x7f", false},
                                           SourceNameCase{"C1InUtf8", "Scanner\xc2\x9b" "1m", false},
                                           SourceNameCase{"C1Byte", "Scanner\x9b" "1m", false},
                                           SourceNameCase{"LettersInUtf8", "Sc\xc3\xa4nner", true},
                                           SourceNameCase{"LettersInLatin1", "Sc\xe4nner", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DsmModulesTest, FilesThatAreNoSourceAreSkippedWithANote) {
  // A good module among the bad files shows that skipping one does not end the search.
  Install("scanner.so", 0755);
  std::filesystem::copy_file(std::filesystem::path(DSM_TEST_SOURCE_DIR) / "dsm_no_entry.so", FDirectory / "a.so");
  {
    std::ofstream broken(FDirectory / "broken.so");
    broken << "not an ELF file";
  }
  // The name ends in .so like a module's, so only the kind of file can rule it out.
  std::filesystem::create_directory(FDirectory / "directory.so");
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName, kTestSourceName));
  EXPECT_THAT(notes, HasSubstr("a.so: it does not export DS_Entry"));
  EXPECT_THAT(notes, HasSubstr("broken.so"));
  EXPECT_THAT(notes, HasSubstr("directory.so: not a regular file"));
}

TEST_F(DsmModulesTest, AModuleThatThrowsWhileItIsListedIsSkippedWithANote) {
  Install("scanner.so", 0755);
  std::filesystem::copy_file(DSM_THROWING_SOURCE_MODULE, FDirectory / "a-throws.so");
  std::string notes;
  // The exception must not leave OpenManager, and the module beside the throwing one must still be
  // listed. The text in parentheses in the note is the exception's own message.
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName, kTestSourceName));
  EXPECT_THAT(notes, HasSubstr("a-throws.so: it threw while it was listed (Bummer)"));
}

TEST_F(DsmModulesTest, AModuleInstalledDuringASessionAppearsInTheNextOne) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  // Installed after the manager opened, so the running session does not see it; the next one,
  // started by ListFresh, does.
  Install("scanner.so", 0755);
  EXPECT_THAT(ListSources(app), ElementsAre(kVirtualScannerName));
  ASSERT_EQ(CloseManager(app), TWRC_SUCCESS);
  EXPECT_THAT(ListFresh(), ElementsAre(kVirtualScannerName, kTestSourceName));
}

TEST_F(DsmModulesTest, WithoutTheVariableTheDirectoryBesideTheLibraryIsUsed) {
  // The build puts the SANE module there (bin/twain_32/sane.so). Given a SANE configuration
  // without backends it offers nothing, and says nothing: a machine without scanners lists the
  // built-in source alone. (tests/sane lists its devices with the test backend.)
  unsetenv("PICTAVO_TWAIN_SOURCES");
  const auto sane = ConfigDirectory() / "sane";
  std::filesystem::create_directories(sane);
  // The temporary stream is destroyed at the end of this statement, so the file is complete before
  // the manager opens.
  std::ofstream(sane / "dll.conf") << "# no backends\n";
  setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  // Requires complete silence, so an extra note of any kind fails the test.
  EXPECT_EQ(notes, "");
  // The environment outlives the test, and later tests in this process must not inherit this
  // configuration.
  unsetenv("SANE_CONFIG_DIR");
}

TEST_F(DsmModulesTest, AMissingDirectoryNamedByTheVariableIsNoted) {
  // Nothing creates this subdirectory, and unlike the case without the variable, the empty result
  // must be explained in a note.
  setenv("PICTAVO_TWAIN_SOURCES", (FDirectory / "missing").c_str(), 1);
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  EXPECT_THAT(notes, HasSubstr("does not exist"));
}

}  // namespace
}  // namespace Pictavo::Test
