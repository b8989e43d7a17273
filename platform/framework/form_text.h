#pragma once
// The text form-file format as a tree: parsing (with EReadError for bad syntax) and the
// quoting of strings. Used by the form reader and writer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::FormText {

struct Value {
  enum class Kind { Integer, Identifier, String, Float, Set } kind = Kind::Integer;
  std::string text;           // Integer and Float: as written; Identifier; String: the characters
  std::int64_t integer = 0;   // Integer
  bool overflow = false;      // Integer: does not fit 64 bits
};

struct Property {
  int line = 0;
  std::string name;
  Value value;
};

struct Object {
  int line = 0;
  std::string name;  // empty for an unnamed component
  std::string className;
  std::vector<Property> properties;
  std::vector<Object> children;
};

// The top-level objects of the text, in order. Raises EReadError.
std::vector<Object> Parse(std::string_view text);

// A string as the format writes it: printable ASCII quoted, '' for a quote, #nnn for the rest.
std::string Quote(std::string_view s);

}  // namespace Pictavo::FormText
