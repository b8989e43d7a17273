// Source modules: which files of the sources directory become sources, and which do not.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DsmModulesTest : public DsmTest {
 protected:
  void SetUp() override {
    DsmTest::SetUp();
    FDirectory = ConfigDirectory() / "sources";
    std::filesystem::create_directories(FDirectory);
    setenv("PICTAVO_TWAIN_SOURCES", FDirectory.c_str(), 1);
  }

  void Install(const char* fileName, mode_t mode) {
    const auto target = FDirectory / fileName;
    std::filesystem::copy_file(DSM_TEST_SOURCE_MODULE, target);
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
  }

  // The sources listed in a fresh manager session, and what the manager noted meanwhile.
  std::vector<std::string> ListFresh(std::string* notes = nullptr) {
    TDCIdentity app = MakeApplication("App");
    ::testing::internal::CaptureStderr();
    const TW_UINT16 opened = OpenManager(app);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    if (notes != nullptr) *notes = stderrText;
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
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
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
  ASSERT_EQ(chmod(FDirectory.c_str(), 0777), 0);
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  EXPECT_THAT(notes, HasSubstr("world-writable"));
  EXPECT_THAT(notes, HasSubstr(FDirectory.string()));
}

TEST_F(DsmModulesTest, AWorldWritableModuleIsNotLoaded) {
  Install("scanner.so", 0757);
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  EXPECT_THAT(notes, HasSubstr("scanner.so: it is world-writable"));
}

TEST_F(DsmModulesTest, FilesThatAreNoSourceAreSkippedWithANote) {
  Install("scanner.so", 0755);
  std::filesystem::copy_file(std::filesystem::path(DSM_TEST_SOURCE_DIR) / "dsm_no_entry.so", FDirectory / "a.so");
  {
    std::ofstream broken(FDirectory / "broken.so");
    broken << "not an ELF file";
  }
  std::filesystem::create_directory(FDirectory / "directory.so");
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName, kTestSourceName));
  EXPECT_THAT(notes, HasSubstr("a.so: it does not export DS_Entry"));
  EXPECT_THAT(notes, HasSubstr("broken.so"));
  EXPECT_THAT(notes, HasSubstr("directory.so: not a regular file"));
}

TEST_F(DsmModulesTest, AModuleInstalledDuringASessionAppearsInTheNextOne) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  Install("scanner.so", 0755);
  EXPECT_THAT(ListSources(app), ElementsAre(kVirtualScannerName));
  ASSERT_EQ(CloseManager(app), TWRC_SUCCESS);
  EXPECT_THAT(ListFresh(), ElementsAre(kVirtualScannerName, kTestSourceName));
}

TEST_F(DsmModulesTest, WithoutTheVariableTheDirectoryBesideTheLibraryIsUsed) {
  // The library lies beside this program. Putting a module there would show it to every other
  // program of the build running meanwhile, so this checks the case of no such directory: only
  // the built-in source, and no note, since the directory is optional.
  if (std::filesystem::exists(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "twain_32")) {
    GTEST_SKIP() << "the build has a twain_32 directory of its own";
  }
  unsetenv("PICTAVO_TWAIN_SOURCES");
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  EXPECT_EQ(notes, "");
}

TEST_F(DsmModulesTest, AMissingDirectoryNamedByTheVariableIsNoted) {
  setenv("PICTAVO_TWAIN_SOURCES", (FDirectory / "missing").c_str(), 1);
  std::string notes;
  EXPECT_THAT(ListFresh(&notes), ElementsAre(kVirtualScannerName));
  EXPECT_THAT(notes, HasSubstr("does not exist"));
}

}  // namespace
}  // namespace Pictavo::Test
