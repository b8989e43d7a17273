#pragma once
// Building blocks shared by the Linux Win32 stand-in: a never-destroyed holder for process-wide
// state, ASCII case-insensitive names, and the table that turns objects into 32-bit handles.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Pictavo::Win32::detail {

// Holds process-wide state that is never destroyed. Static destructors of other modules (a
// global form, the application object) may still free blocks or destroy windows while the
// process exits, so the tables they use must outlive every static destructor.
template <class T>
class Immortal {
 public:
  Immortal() { ::new (static_cast<void*>(&FValue)) T(); }
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;
  ~Immortal() {}  // deliberately leaves FValue alive
  T& Get() { return FValue; }

 private:
  union {
    T FValue;
  };
};

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool AsciiIEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

inline std::string AsciiLowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Values below 32 are what Win32 callers read as "no handle" or an error code.
constexpr std::uint32_t kFirstHandleValue = 32;

// Maps 32-bit handle values to entries. Values are handed out in increasing order and are not
// reused until the counter wraps, so a stale handle stays invalid instead of naming a newer
// object. Not locked: every owner guards its table with its own mutex.
template <class Entry>
class HandleTable {
 public:
  explicit HandleTable(std::uint32_t first = kFirstHandleValue) : FNext(Clamp(first)) {}

  std::uint32_t Insert(Entry entry) {
    // Skips values still in use after a wrap; the table can never hold 2^32 - 32 entries.
    while (FEntries.contains(FNext)) Advance();
    const std::uint32_t value = FNext;
    Advance();
    FEntries.emplace(value, std::move(entry));
    return value;
  }

  Entry* Find(std::uint32_t value) {
    auto it = FEntries.find(value);
    return it == FEntries.end() ? nullptr : &it->second;
  }

  bool Erase(std::uint32_t value) { return FEntries.erase(value) != 0; }
  std::size_t Size() const { return FEntries.size(); }
  void SetNext(std::uint32_t first) { FNext = Clamp(first); }

  auto begin() { return FEntries.begin(); }
  auto end() { return FEntries.end(); }

 private:
  static constexpr std::uint32_t Clamp(std::uint32_t v) { return v < kFirstHandleValue ? kFirstHandleValue : v; }
  void Advance() { FNext = (FNext == UINT32_MAX) ? kFirstHandleValue : FNext + 1; }

  std::unordered_map<std::uint32_t, Entry> FEntries;
  std::uint32_t FNext;
};

}  // namespace Pictavo::Win32::detail
