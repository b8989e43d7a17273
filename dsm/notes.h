#pragma once
// One-line notes on standard error for what the manager skips or cannot do (a source module
// that does not load, a directory it will not trust, a default it cannot remember). They never
// change an answer; they tell the person running the program why a source is missing. Control
// characters in the text are escaped (dsm/control_characters.h).
#include <string_view>

namespace Pictavo::Dsm {

void Note(std::string_view text);

}  // namespace Pictavo::Dsm
