// pictavo-designer: loads a design-time package as an IDE does and works with what it
// registers, from the command line.
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "designer_commands.h"

namespace {

// The text uses a bare "--package FILE" form, and both --help and every usage error print it
// whole.
constexpr std::string_view kUsage =
    "usage: pictavo-designer [--package FILE] COMMAND [ARGUMENTS]\n"
    "  info                              the package's description, make-up and version\n"
    "  palette                           the palette pages and their classes\n"
    "  glyph CLASS FILE                  write the class's palette glyph (.png or .bmp)\n"
    "  verbs CLASS                       the editor's context-menu entries for a new component\n"
    "  properties CLASS [NAME=VALUE...]  a new component's published properties, after setting some\n"
    "  form CLASS [NAME=VALUE...] [--out FILE]\n"
    "                                    the form file of a form holding a new component\n"
    "Without --package the design-time package PDPictavo beside the program is used.\n";

// Returning the exit code lets main report a problem and leave in one statement. The text goes to
// standard error here, while --help prints it to standard output as a success.
int Usage(std::string_view problem) {
  std::cerr << "pictavo-designer: " << problem << "\n" << kUsage;
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  TDesignerOptions options;
  // Options may stand anywhere; what remains is the command and its arguments.
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kUsage;
      return kExitOk;
    }
    if (args[i] == "--package" || args[i] == "--out") {
      // The next word is taken as the file name whatever it looks like: in "--package --help" the
      // file is named --help and no help is shown.
      if (i + 1 >= args.size()) return Usage(std::string(args[i]) + " needs a file name");
      // A repeated option overwrites the earlier one, so the last file name counts.
      std::string& target = args[i] == "--package" ? options.PackageFile : options.OutFile;
      target = args[i + 1];
      // Steps over the file name, which would otherwise be read as the command or an argument.
      ++i;
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.empty()) return Usage("no command given");
  // words is not empty here, so front() is valid and a lone command gets an empty argument span.
  return RunDesignerCommand(options, words.front(), std::span(words).subspan(1));
}
