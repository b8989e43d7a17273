#include "dsm/notes.h"

#include <cstdio>
#include <string>

#include "dsm/control_characters.h"

namespace Pictavo::Dsm {

void Note(std::string_view text) {
  // Notes name files and sources, which anyone may have named: escaped, a note is one line
  // and cannot drive the terminal.
  const std::string line = EscapeControlCharacters(text);
  std::fprintf(stderr, "twain_32: %.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace Pictavo::Dsm
