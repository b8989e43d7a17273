/*
 * Walks text one character at a time and tests for or escapes the control characters in it.
 * CharacterAt tries a strict UTF-8 decode first and falls back to a single byte, so its length is
 * at least 1 and both loops advance.
 */
#include "dsm/control_characters.h"

#include <cstdio>

namespace Pictavo::Dsm {
namespace {

constexpr bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of a valid UTF-8 sequence at text[at], and its length; length 0 when none.
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t minimum = 0;
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF. For C2 85 the
  // lead leaves 2, and (2 << 6) | 5 gives U+0085, a control.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte)) return 0;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // The minimum rejects overlong forms: E0 80 85 decodes to 5, below 0x800.
  if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) return 0;
  return length;
}

constexpr bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

TextCharacter CharacterAt(std::string_view text, std::size_t at) {
  char32_t codePoint = 0;
  if (const std::size_t length = Utf8Sequence(text, at, codePoint)) return {length, IsControl(codePoint)};
  // ASCII arrives here too, since Utf8Sequence gives 0 for it.
  return {1, IsControl(static_cast<unsigned char>(text[at]))};
}

bool HasControlCharacters(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter c = CharacterAt(text, at);
    if (c.control) return true;
    at += c.length;
  }
  return false;
}

std::string EscapeControlCharacters(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter c = CharacterAt(text, at);
    if (c.control) {
      for (std::size_t i = 0; i < c.length; ++i) {
        // Backslash, x, two digits and the terminator.
        char hex[5];
        std::snprintf(hex, sizeof(hex), "\\x%02X", static_cast<unsigned char>(text[at + i]));
        escaped += hex;
      }
    } else if (text[at] == '\\') {
      // Doubled so that a literal \x1B in the text differs from an escaped byte.
      escaped += "\\\\";
    } else {
      escaped.append(text.substr(at, c.length));
    }
    at += c.length;
  }
  return escaped;
}

}  // namespace Pictavo::Dsm
