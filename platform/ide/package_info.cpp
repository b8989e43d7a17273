#include "platform/ide/package_info.h"

#include <algorithm>
#include <string_view>

namespace Pictavo::Ide {

namespace {

// A cursor over the resource bytes that refuses every read past the end.
class TReader {
 public:
  explicit TReader(std::span<const std::uint8_t> data) : FData(data) {}

  std::optional<std::uint32_t> ReadU32() {
    if (FData.size() - FPos < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | FData[FPos + static_cast<std::size_t>(i)];
    FPos += 4;
    return value;
  }

  std::optional<std::string> ReadName() {
    const auto rest = FData.subspan(FPos);
    const auto zero = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (zero == rest.end() || zero == rest.begin()) return std::nullopt;
    std::string name(rest.begin(), zero);
    if (!std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7F; })) return std::nullopt;
    FPos += name.size() + 1;
    return name;
  }

  std::size_t Remaining() const { return FData.size() - FPos; }

 private:
  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
};

bool ReadNames(TReader& reader, std::vector<std::string>& names) {
  const auto count = reader.ReadU32();
  // Each name takes at least two bytes: a count beyond that is a corrupt resource, not a
  // reason to reserve gigabytes.
  if (!count || *count > reader.Remaining() / 2) return false;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto name = reader.ReadName();
    if (!name) return false;
    names.push_back(std::move(*name));
  }
  return true;
}

}  // namespace

std::optional<TPackageInfo> ParsePackageInfo(std::span<const std::uint8_t> data) {
  TReader reader(data);
  TPackageInfo info;
  const auto flags = reader.ReadU32();
  if (!flags) return std::nullopt;
  info.Flags = *flags;
  if (!ReadNames(reader, info.Requires) || !ReadNames(reader, info.Contains)) return std::nullopt;
  if (reader.Remaining() != 0) return std::nullopt;
  return info;
}

}  // namespace Pictavo::Ide
