#pragma once
// The manager of a benchmark run: a configuration directory and an empty sources directory of
// the run's own, removed at its end, so that the manager never asks at a terminal, reads no
// user's default source and loads no installed source module, and every run measures the same
// manager with the same one source, the virtual scanner.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "dsm/terminal.h"

namespace Pictavo::Bench {

class PrivateManagerEnvironment {
 public:
  PrivateManagerEnvironment() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pictavo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    FDirectory = pattern;
    const std::filesystem::path sources = FDirectory / "sources";
    // Only the owner may write there: the manager skips a sources directory others can write to.
    std::filesystem::create_directory(sources);
    std::filesystem::permissions(sources, std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", FDirectory.c_str(), 1);
    setenv("PICTAVO_TWAIN_SOURCES", sources.c_str(), 1);
    setenv(Pictavo::Dsm::kNoTerminalVariable, "1", 1);
  }
  ~PrivateManagerEnvironment() {
    std::error_code ignored;  // a directory left in /tmp is no reason to fail the run
    std::filesystem::remove_all(FDirectory, ignored);
  }
  const std::filesystem::path& Directory() const { return FDirectory; }  // for a run's own files
  PrivateManagerEnvironment(const PrivateManagerEnvironment&) = delete;
  PrivateManagerEnvironment& operator=(const PrivateManagerEnvironment&) = delete;

 private:
  std::filesystem::path FDirectory;
};

}  // namespace Pictavo::Bench
