#pragma once
// Reading a command line the way Unix tools do, with getopt_long (glibc on Linux, mingw-w64's
// on Windows): long options with their value as the next argument or after '=' (unambiguous
// abbreviations too), short options (-o FILE, -oFILE, grouped flags as -Lh), and "--" ending
// the options. The program's own options are the caller's: each is named here and handed back.
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace Pictavo::Scan {

struct OptionSpec {
  std::string name;      // "--out"
  bool takesValue;
  char shortName = 0;    // 'o', or 0
};

// Hands each option found, in order, to `take` (the option, its value or empty); the first
// error `take` gives back, or one of the line itself (an unknown option, a missing value, a
// value for a flag, an argument that is no option), ends the reading and is returned. Empty
// when the whole line was read.
using OptionTaker = std::function<std::string(const OptionSpec& option, std::string_view value)>;
std::string ReadCommandLine(std::span<const std::string_view> args, std::span<const OptionSpec> options,
                            const OptionTaker& take);

}  // namespace Pictavo::Scan
