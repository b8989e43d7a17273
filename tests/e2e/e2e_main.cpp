// The end-to-end test program's main: the environment of e2e_environment.h, then every test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <system_error>

#include "dsm/terminal.h"
#include "tests/e2e/e2e_environment.h"

namespace Pictavo::Test::EndToEnd {
namespace {

// Empty until SetUp has made the directory; NewScratchDirectory builds on it, so call that only
// once the environment is up.
std::filesystem::path gScratchRoot;

class E2eEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "pictavo-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no scratch directory";
    // Set only after success: a failed SetUp leaves it empty and TearDown removes nothing.
    gScratchRoot = pattern;
    const std::filesystem::path config = gScratchRoot / "config";
    const std::filesystem::path sources = gScratchRoot / "sources";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(sources);
    setenv(Pictavo::Dsm::kNoTerminalVariable, "1", 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("PICTAVO_TWAIN_SOURCES", sources.c_str(), 1);
  }

  void TearDown() override {
    std::error_code ignored;  // a scratch file that cannot go is no test failure
    if (!gScratchRoot.empty()) std::filesystem::remove_all(gScratchRoot, ignored);
  }
};

}  // namespace

// The counter is shared by all purposes and atomic, so names never repeat within a run: "streams"
// then "pages" gives streams-1 and pages-2.
std::filesystem::path NewScratchDirectory(std::string_view purpose) {
  static std::atomic<int> next{0};
  const std::filesystem::path directory = gScratchRoot / (std::string(purpose) + "-" + std::to_string(++next));
  std::filesystem::create_directories(directory);
  return directory;
}

// The link names the running executable itself, whatever the working directory or argv[0].
std::filesystem::path ProgramDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

}  // namespace Pictavo::Test::EndToEnd

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new Pictavo::Test::EndToEnd::E2eEnvironment);  // gtest owns it
  // The environment's SetUp runs in here, before the first test.
  return RUN_ALL_TESTS();
}
