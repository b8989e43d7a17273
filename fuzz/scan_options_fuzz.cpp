// pictavo-scan's command line: the input is split at zero bytes into arguments. Any command
// line is either taken or refused with a message; a command line that is taken names an
// output file.
#include <string_view>
#include <vector>

#include "apps/pictavo-scan/scan_options.h"
#include "fuzz/fuzz_input.h"

using Pictavo::Fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start <= text.size() && args.size() < 64;) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const Pictavo::Scan::ParseResult result = Pictavo::Scan::ParseScanOptions(args);
  if (result.error.empty()) Check(!result.options.out.empty(), "a command line taken without an output file");
  return 0;
}
