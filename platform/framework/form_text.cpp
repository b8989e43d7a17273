#include "platform/framework/form_text.h"

#include <cctype>
#include <limits>
#include <optional>

#include "platform/framework/classes.h"
#include "platform/framework/form_stream.h"

namespace Pictavo::FormText {
namespace {

enum class Tok { End, Identifier, Integer, Float, String, Set, Symbol };

struct Token {
  Tok kind = Tok::End;
  int line = 0;
  std::string text;
  std::uint64_t magnitude = 0;  // Integer: the digits' value
  bool overflow = false;         // Integer: the digits do not fit 64 bits
  char symbol = 0;
};

// The cast to unsigned char matters: the <cctype> functions are undefined for negative values,
// which bytes above 127 have where char is signed.
bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// Dots are taken into names so that "Font.Name" is reported as the property it names.
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Adds one digit in `base`; false once the value no longer fits 64 bits.
bool AddDigit(std::uint64_t& value, int base, int digit) {
  // Tests before multiplying, since unsigned arithmetic would wrap silently. In base 10 the value
  // 1844674407370955161 still takes the digit 5, giving 2^64 - 1, but not 6. A refused digit
  // leaves the value unchanged.
  if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(digit)) / base) return false;
  value = value * base + static_cast<std::uint64_t>(digit);
  return true;
}

// Gives 0 to 15, or -1 for anything else. Callers compare the result with their base, so in a
// decimal number an 'e' (14) ends the digits.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : FText(text) {}

  // The property whose value is being read, for errors raised while lexing it.
  void SetContext(std::string_view propertyName) { FContext = propertyName; }

  // The reference points into FPeeked and is good only until Next or Accept empties it.
  const Token& Peek() {
    if (!FPeeked) FPeeked = Lex();
    return *FPeeked;
  }
  Token Next() {
    Token t = Peek();
    FPeeked.reset();
    return t;
  }
  // Takes the symbol if it comes next, looking at characters only: the token after it may
  // belong to the next line, which is not the current property's business.
  bool Accept(char symbol) {
    // With a token already peeked, its characters are behind FPos, so the token has to be tested
    // instead of the text.
    if (FPeeked) {
      if (FPeeked->kind != Tok::Symbol || FPeeked->symbol != symbol) return false;
      FPeeked.reset();
      return true;
    }
    SkipSpace();
    if (AtEnd() || Cur() != symbol) return false;
    ++FPos;
    return true;
  }

 private:
  [[noreturn]] void Fail(const std::string& problem) const { throw EReadError(FLine, FContext, problem); }
  bool AtEnd() const { return FPos >= FText.size(); }
  char Cur() const { return FText[FPos]; }

  // The one place where FLine advances. That works because no token may contain a newline: strings
  // and sets fail on reaching one. A CR LF pair counts as one line.
  void SkipSpace() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(Cur()))) {
      if (Cur() == '\n') ++FLine;
      ++FPos;
    }
  }

  Token Lex() {
    SkipSpace();
    Token t;
    t.line = FLine;
    // The default kind is End, so calls at the end of the text keep returning End with the last
    // line's number.
    if (AtEnd()) return t;
    const char c = Cur();
    if (IdentStart(c)) {
      t.kind = Tok::Identifier;
      while (!AtEnd() && IdentChar(Cur())) t.text += FText[FPos++];
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$') {
      LexNumber(t);
    } else if (c == '\'' || c == '#') {
      t.kind = Tok::String;
      LexString(t.text);
    } else if (c == '[') {
      t.kind = Tok::Set;
      while (!AtEnd() && Cur() != ']' && Cur() != '\n') t.text += FText[FPos++];
      if (AtEnd() || Cur() != ']') Fail("the set has no closing ']'");
      ++FPos;
    } else if (c == ':' || c == '=' || c == '+' || c == '-') {
      t.kind = Tok::Symbol;
      t.symbol = c;
      ++FPos;
    } else {
      Fail(std::string("unexpected character '") + c + "'");
    }
    return t;
  }

  void LexNumber(Token& t) {
    t.kind = Tok::Integer;
    const int base = Cur() == '$' ? 16 : 10;
    if (base == 16) t.text += FText[FPos++];
    std::uint64_t value = 0;
    bool fits = true;
    while (!AtEnd()) {
      const int digit = DigitValue(Cur());
      if (digit < 0 || digit >= base) break;
      // AddDigit stands on the left so that it runs for each digit, while `fits` stays false after
      // the first failure. The remaining digits are still consumed, which keeps the number whole
      // in messages.
      fits = AddDigit(value, base, digit) && fits;
      t.text += FText[FPos++];
    }
    if (base == 10 && !AtEnd() && (Cur() == '.' || Cur() == 'e' || Cur() == 'E')) {
      t.kind = Tok::Float;
      // Takes the number as one token, 1.5e-3 for example, so an error can name it. A sign belongs
      // to it only straight after the 'e'. text is not empty here, because at least one digit came
      // before.
      while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Cur())) || Cur() == '.' ||
                          ((Cur() == '+' || Cur() == '-') && (t.text.back() == 'e' || t.text.back() == 'E')))) {
        t.text += FText[FPos++];
      }
      return;
    }
    if (t.text == "$") Fail("hexadecimal digits are expected after '$'");
    t.overflow = !fits;
    t.magnitude = value;
    // Without this, 300px would be read as 300 followed by a property named px.
    if (!AtEnd() && IdentChar(Cur())) Fail("unexpected character '" + std::string(1, Cur()) + "' in a number");
  }

  // Quoted pieces and #nnn codes, side by side: 'It''s'#13#10'done'.
  void LexString(std::string& out) {
    // Pieces are appended to `out` with nothing between them, so 'a'#13#10'b' gives four
    // characters.
    while (!AtEnd() && (Cur() == '\'' || Cur() == '#')) {
      if (Cur() == '\'') {
        ++FPos;
        for (;;) {
          // A string ends on the line it starts on, so a forgotten quote is reported there instead
          // of swallowing the lines below. Longer strings are joined with '+'.
          if (AtEnd() || Cur() == '\n' || Cur() == '\r') Fail("unterminated string");
          if (Cur() == '\'') {
            // Two quotes in a row stand for one and the piece goes on; a single quote closes it.
            // 'It''s' gives It's.
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              out += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          out += FText[FPos++];
        }
      } else {
        ++FPos;
        const int base = !AtEnd() && Cur() == '$' ? 16 : 10;
        if (base == 16) ++FPos;
        std::uint64_t code = 0;
        int digits = 0;
        while (!AtEnd() && DigitValue(Cur()) >= 0 && DigitValue(Cur()) < base) {
          // The result can be ignored: the loop stops after nine digits, and nine digits fit 64
          // bits even in base 16.
          AddDigit(code, base, DigitValue(Cur()));
          ++FPos;
          if (++digits > 8) break;
        }
        if (digits == 0) Fail("a character code is expected after '#'");
        if (code > 255) Fail("character code " + std::to_string(code) + " is out of range (0..255)");
        out += static_cast<char>(code);
      }
    }
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
  std::string FContext;
  std::optional<Token> FPeeked;
};

// Objects are read, checked and filled recursively; a form file nested deeper than any real
// form would otherwise run the reader out of stack and crash it.
constexpr int kMaxObjectNesting = 256;

class Parser {
 public:
  explicit Parser(std::string_view text) : FLex(text) {}

  std::vector<Object> ParseAll() {
    std::vector<Object> objects;
    while (FLex.Peek().kind != Tok::End) {
      const Token t = FLex.Next();
      if (!IsKeyword(t, "object")) throw EReadError(t.line, "", "\"object\" is expected");
      objects.push_back(ParseObject(t.line));
    }
    return objects;
  }

 private:
  static bool IsKeyword(const Token& t, std::string_view word) {
    return t.kind == Tok::Identifier && SameText(t.text, word);
  }

  // After "object": [Name ':'] ClassName, then properties and objects up to "end".
  Object ParseObject(int line) {
    // 256 open objects are allowed and the next one raises. Testing here, before descending, also
    // bounds the recursion of the checking and filling that follow.
    if (FDepth >= kMaxObjectNesting) {
      throw EReadError(line, "", "objects are nested more than " + std::to_string(kMaxObjectNesting) + " deep");
    }
    ++FDepth;
    Object object = ParseObjectBody(line);
    --FDepth;  // not restored after an error: the parse is over then
    return object;
  }

  Object ParseObjectBody(int line) {
    Object object;
    object.line = line;
    Token first = FLex.Next();
    if (first.kind != Tok::Identifier) throw EReadError(first.line, "", "a component name is expected");
    // Only the token after the first name tells whether that was a component name or, with no
    // colon, the class. `colon` must not be used after the Next below, which empties the peeked
    // token.
    const Token& colon = FLex.Peek();
    if (colon.kind == Tok::Symbol && colon.symbol == ':') {
      FLex.Next();
      Token cls = FLex.Next();
      if (cls.kind != Tok::Identifier) throw EReadError(cls.line, "", "a class name is expected");
      object.name = std::move(first.text);
      object.className = std::move(cls.text);
    } else {
      object.className = std::move(first.text);
    }
    for (;;) {
      const Token t = FLex.Next();
      if (t.kind == Tok::End) {
        const std::string what = object.name.empty() ? object.className : object.name;
        // Names the line where the object began. If an inner "end" is missing, the inner object
        // takes the outer one's, so the outer object is the one reported.
        throw EReadError(line, "", "object " + what + " is not terminated: \"end\" is missing");
      }
      if (IsKeyword(t, "end")) return object;
      if (IsKeyword(t, "object")) {
        object.children.push_back(ParseObject(t.line));
      } else if (t.kind == Tok::Identifier) {
        object.properties.push_back(ParseProperty(t));
      } else {
        throw EReadError(t.line, "", "a property name is expected");
      }
    }
  }

  Property ParseProperty(const Token& name) {
    Property p;
    p.line = name.line;
    p.name = name.text;
    // Errors raised by the lexer while it reads the value then name this property. The context is
    // cleared afterwards so that the next line's errors do not.
    FLex.SetContext(p.name);
    const Token eq = FLex.Next();
    if (eq.kind != Tok::Symbol || eq.symbol != '=') throw EReadError(eq.line, p.name, "'=' is expected");
    p.value = ParseValue(p.name, eq.line);
    FLex.SetContext("");
    return p;
  }

  Value ParseValue(const std::string& property, int line) {
    Token t = FLex.Next();
    // A value starts on its property's line; otherwise "Count =" would take the next line's
    // "end" or name as its value.
    if (t.kind == Tok::End || t.line != line) throw EReadError(line, property, "a value is expected");
    Value v;
    v.text = t.text;
    if (t.kind == Tok::Symbol && (t.symbol == '-' || t.symbol == '+')) {
      const bool negative = t.symbol == '-';
      t = FLex.Next();
      if (t.kind != Tok::Integer) throw EReadError(t.line, property, "a number is expected after the sign");
      v.text = (negative ? "-" : "") + t.text;
      // The sign goes in together with the magnitude, because the negative range reaches one
      // further than the positive.
      SetInteger(v, t, negative);
      return v;
    }
    switch (t.kind) {
      case Tok::Integer:
        SetInteger(v, t, false);
        return v;
      case Tok::Identifier:
      case Tok::Float:
      case Tok::Set:
        v.kind = t.kind == Tok::Identifier ? Value::Kind::Identifier
                 : t.kind == Tok::Float    ? Value::Kind::Float
                                           : Value::Kind::Set;
        return v;
      case Tok::String:
        v.kind = Value::Kind::String;
        // Accept looks past line ends for the '+' but does not lex what else it finds there, so a
        // bad character on the next line is not blamed on this property.
        while (FLex.Accept('+')) {
          const Token more = FLex.Next();
          if (more.kind != Tok::String) throw EReadError(more.line, property, "a string is expected after '+'");
          v.text += more.text;
        }
        return v;
      default:
        throw EReadError(t.line, property, "a value is expected");
    }
  }

  // Leaves v.kind alone, so the reader's test for an integer relies on the kind a Value starts
  // with. 9223372036854775808 overflows without a minus sign and fits with one. On overflow only
  // the flag is set, and the caller must test it before using v.integer.
  static void SetInteger(Value& v, const Token& t, bool negative) {
    constexpr auto kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    v.overflow = t.overflow || t.magnitude > kMaxPositive + (negative ? 1 : 0);
    if (v.overflow) return;
    // -2^63 has no positive counterpart: negate in unsigned arithmetic.
    v.integer = negative ? static_cast<std::int64_t>(0 - t.magnitude) : static_cast<std::int64_t>(t.magnitude);
  }

  Lexer FLex;
  int FDepth = 0;  // objects open around the one being read
};

}  // namespace

std::vector<Object> Parse(std::string_view text) { return Parser(text).ParseAll(); }

// Writes what LexString reads back to the same bytes. Characters from 32 to 126 go inside quotes,
// with a quote doubled, and other bytes become decimal codes: It's and a line feed give
// 'It''s'#10. A digit after a code is not taken into it, because a quote opens between them:
// #10'5'.
std::string Quote(std::string_view s) {
  std::string out;
  bool quoted = false;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const bool printable = c >= 32 && c < 127;
    if (printable != quoted) {  // open or close a quoted piece
      out += '\'';
      quoted = printable;
    }
    if (!printable) {
      out += '#' + std::to_string(c);
    } else {
      out += ch == '\'' ? "''" : std::string(1, ch);
    }
  }
  if (quoted) out += '\'';
  // An empty string still needs a pair of quotes, or the property would have no value to read.
  return out.empty() ? "''" : out;
}

}  // namespace Pictavo::FormText
