#pragma once
// The commands of pictavo-designer.
#include <span>
#include <string>
#include <string_view>

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the package, a class, a property or a file let the command down
constexpr int kExitUsage = 2;

struct TDesignerOptions {
  std::string PackageFile;  // empty: PDPictavo beside the program
  std::string OutFile;      // form: where to write the form file; empty for standard output
};

// Runs one command; messages go to standard output, problems to standard error.
int RunDesignerCommand(const TDesignerOptions& options, std::string_view command,
                       std::span<const std::string_view> arguments);
