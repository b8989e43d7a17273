#include "apps/pictavo-scan/command_line.h"

#include <getopt.h>

#include <vector>

namespace Pictavo::Scan {
namespace {

// getopt_long's answer for the long option at index i; above every character.
constexpr int kLongOptionBase = 0x100;

}  // namespace

std::string ReadCommandLine(std::span<const std::string_view> args, std::span<const OptionSpec> options,
                            const OptionTaker& take) {
  // getopt_long reads a C argument vector; it may reorder its pointers, not the strings.
  std::vector<std::string> storage{"pictavo-scan"};
  for (std::string_view arg : args) storage.emplace_back(arg);
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> names;  // without the leading "--", kept alive for getopt_long
  names.reserve(options.size());
  std::vector<option> longOptions;
  // ':' first: a missing value is told apart from an unknown option; '+': stop at the first
  // argument that is no option, as POSIX asks, instead of looking past it.
  std::string shortOptions = "+:";
  for (std::size_t i = 0; i < options.size(); ++i) {
    names.push_back(options[i].name.substr(2));
    longOptions.push_back({names.back().c_str(), options[i].takesValue ? required_argument : no_argument, nullptr,
                           kLongOptionBase + static_cast<int>(i)});
    if (options[i].shortName != 0) {
      shortOptions += options[i].shortName;
      if (options[i].takesValue) shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // The option a getopt_long answer or optopt stands for, or null.
  auto optionOf = [&](int code) -> const OptionSpec* {
    if (code >= kLongOptionBase && code < kLongOptionBase + static_cast<int>(options.size())) {
      return &options[static_cast<std::size_t>(code - kLongOptionBase)];
    }
    for (const OptionSpec& spec : options) {
      if (code != 0 && spec.shortName == code) return &spec;
    }
    return nullptr;
  };

  const int argc = static_cast<int>(argv.size()) - 1;
  opterr = 0;  // the messages are ours
  optind = 0;  // 0 makes getopt_long start afresh, also after an earlier reading
  int code = 0;
  while ((code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr)) != -1) {
    const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (code == ':') {
      const OptionSpec* spec = optionOf(optopt);
      return (spec ? spec->name : given) + " needs a value";
    }
    if (code == '?') {
      const OptionSpec* spec = optionOf(optopt);
      if (spec != nullptr && !spec->takesValue && given.starts_with("--")) return spec->name + " takes no value";
      if (optopt != 0 && optopt < kLongOptionBase && spec == nullptr) {
        return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "' (see --help)";
      }
      return "unknown option '" + given + "' (see --help)";
    }
    const OptionSpec* spec = optionOf(code);
    if (spec == nullptr) return "unknown option '" + given + "' (see --help)";
    std::string error = take(*spec, spec->takesValue && optarg != nullptr ? std::string_view(optarg) : std::string_view());
    if (!error.empty()) return error;
  }
  if (optind < argc) {
    return "unexpected argument '" + std::string(argv[static_cast<std::size_t>(optind)]) +
           "': pictavo-scan takes options only (see --help)";
  }
  return {};
}

}  // namespace Pictavo::Scan
