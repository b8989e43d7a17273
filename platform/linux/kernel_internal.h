#pragma once
// Building blocks shared by the Linux Win32 stand-in: the table that turns objects into handles. (Never-destroyed state: platform/immortal.h; ASCII names: platform/ascii_text.h.)
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/immortal.h"
#include "platform/win32.h"

namespace Pictavo::Win32::Detail {

// Values below it are what Win32 callers read as "no handle" or an error code.
constexpr std::uint32_t kFirstHandleValue = static_cast<std::uint32_t>(kLowestHandleValue);

// Maps handle values to entries. Handles are pointer-sized, as Win32's are, but the values
// handed out stay below 2^32 (as Win32's user and GDI handles do, so that 32 and 64-bit code
// can pass them to each other); a value with high bits set is looked up whole and names
// nothing. Values are handed out in increasing order and are not reused until the counter
// wraps, so a stale handle stays invalid instead of naming a newer object. Not locked: every
// owner guards its table with its own mutex.
template <class Entry>
class HandleTable {
 public:
  explicit HandleTable(std::uint32_t first = kFirstHandleValue) : FNext(Clamp(first)) {}

  HANDLE Insert(Entry entry) {
    // Skips values still in use after a wrap; the table can never hold 2^32 - 32 entries.
    while (FEntries.contains(FNext)) Advance();
    const HANDLE value = FNext;
    Advance();
    FEntries.emplace(value, std::move(entry));
    return value;
  }

  Entry* Find(HANDLE value) {
    auto it = FEntries.find(value);
    return it == FEntries.end() ? nullptr : &it->second;
  }

  bool Erase(HANDLE value) { return FEntries.erase(value) != 0; }
  std::size_t Size() const { return FEntries.size(); }
  void SetNext(std::uint32_t first) { FNext = Clamp(first); }

  auto begin() { return FEntries.begin(); }
  auto end() { return FEntries.end(); }

 private:
  static constexpr std::uint32_t Clamp(std::uint32_t v) { return v < kFirstHandleValue ? kFirstHandleValue : v; }
  void Advance() { FNext = (FNext == UINT32_MAX) ? kFirstHandleValue : FNext + 1; }

  std::unordered_map<HANDLE, Entry> FEntries;
  std::uint32_t FNext;
};

}  // namespace Pictavo::Win32::Detail
