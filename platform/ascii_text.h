#pragma once
// Names compared without regard to the case of ASCII letters, and only those: module and window
// class names, component and property names, source names. The C library's tolower depends on
// the locale; these do not.
#include <algorithm>
#include <string>
#include <string_view>

namespace Pictavo {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameTextAscii(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

inline std::string AsciiLowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

}  // namespace Pictavo
