#pragma once
// The PACKAGEINFO resource each package carries: whether it is a run-time or a design-time
// package, the packages it requires and the units it contains. Layout, little-endian:
//   u32 flags, u32 requires count, that many zero-terminated names,
//   u32 contains count, that many zero-terminated names.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Pictavo::Ide {

enum TPackageFlag : std::uint32_t { pfRunOnly = 0x1, pfDesignOnly = 0x2 };

struct TPackageInfo {
  std::uint32_t Flags = 0;
  std::vector<std::string> Requires;
  std::vector<std::string> Contains;
};

// Reads the resource; nullopt when it is truncated, has trailing bytes, or a name that is
// empty or not printable ASCII.
std::optional<TPackageInfo> ParsePackageInfo(std::span<const std::uint8_t> data);

}  // namespace Pictavo::Ide
