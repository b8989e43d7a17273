#pragma once
// Control characters in text that comes from outside (file names, sources' names): C0 (below
// 0x20), DEL and C1 (U+0080 to U+009F). Text is read as UTF-8 where it is valid, else byte by
// byte as Latin-1, so that a C1 character is found in either coding and a terminal never
// receives one from us.
#include <cstddef>
#include <string>
#include <string_view>

namespace Pictavo::Dsm {

struct TextCharacter {
  std::size_t length;  // bytes: a whole UTF-8 sequence, or 1
  bool control;
};

// The character that starts at text[at] (at < text.size()).
TextCharacter CharacterAt(std::string_view text, std::size_t at);

bool HasControlCharacters(std::string_view text);

// The text with each byte of a control character written as \xHH, and a backslash as \\.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace Pictavo::Dsm
