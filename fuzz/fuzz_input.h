#pragma once
// Reading a fuzzer's input as a sequence of choices: each read takes bytes from the front and
// gives zeros once the input is used up, so every input is a complete run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace Pictavo::Fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : FRest(data, size) {}

  bool Empty() const { return FRest.empty(); }
  std::uint8_t Byte() {
    if (FRest.empty()) return 0;
    const std::uint8_t b = FRest.front();
    FRest = FRest.subspan(1);
    return b;
  }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::uint32_t Long() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }
  // Up to `most` bytes.
  std::span<const std::uint8_t> Bytes(std::size_t most) {
    const auto taken = FRest.first(most < FRest.size() ? most : FRest.size());
    FRest = FRest.subspan(taken.size());
    return taken;
  }
  std::span<const std::uint8_t> Rest() { return Bytes(FRest.size()); }

 private:
  std::span<const std::uint8_t> FRest;
};

// A broken rule: the fuzzer records the input that broke it.
[[noreturn]] inline void Broken(std::string_view what) {
  std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void Check(bool kept, std::string_view what) {
  if (!kept) Broken(what);
}

}  // namespace Pictavo::Fuzz
