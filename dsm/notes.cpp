#include "dsm/notes.h"

#include <cstdio>

namespace Pictavo::Dsm {

void Note(std::string_view text) {
  std::fprintf(stderr, "twain_32: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace Pictavo::Dsm
