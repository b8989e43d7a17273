#pragma once
// The test program's surroundings, set up once before any test runs: nothing ever asks at a
// terminal (PICTAVO_DSM_NO_TTY), the manager remembers its default source in a private
// configuration directory (XDG_CONFIG_HOME), and its source directory is an empty one of
// ours, so the built-in virtual scanner is the only source installed.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Pictavo::Test::EndToEnd {

// A new empty directory for one test's files, removed with the rest when the program ends.
std::filesystem::path NewScratchDirectory(std::string_view purpose);

// Where the test program lies; bin/libtwain_32.so and bin/pictavo-scan lie beside it.
std::filesystem::path ProgramDirectory();

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : FName(name) {
    if (const char* old = getenv(name)) FOld = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (FOld) {
      setenv(FName, FOld->c_str(), 1);
    } else {
      unsetenv(FName);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

}  // namespace Pictavo::Test::EndToEnd
