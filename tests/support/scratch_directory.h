#pragma once
// ScratchDirectory: a new empty directory that one test owns, made by mkdtemp (ctest -j runs
// tests, and other builds' tests, at the same time: a name derived from the test would be
// shared), and removed with everything in it when the ScratchDirectory goes. Header only and
// POSIX: the Windows suite does not use it.
//
//   ScratchDirectory dir{"page-sink"};   // /tmp/pictavo-page-sink-XXXXXX
//   Write(dir / "page-1.png");
//   EXPECT_EQ(dir.Files(), std::vector<std::string>{"page-1.png"});
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Pictavo::Test {

class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view purpose) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("pictavo-" + std::string(purpose) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), pattern);
    FPath = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return FPath / name; }

  // The names of what lies in it, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path FPath;
};

}  // namespace Pictavo::Test
