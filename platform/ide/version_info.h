#pragma once
// Reads a version resource (VS_VERSIONINFO): the fixed file information, the string tables
// with their text values, and the translations. The IDE shows a package's version with it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Pictavo::Ide {

struct TVersionStringTable {
  std::string Name;  // language and code page as eight hex digits, "041004E4"
  std::vector<std::pair<std::string, std::string>> Values;
  // The value of `key`; nullopt when the table has no such key.
  std::optional<std::string> Value(std::string_view key) const;
};

struct TVersionInfo {
  std::array<std::uint16_t, 4> FileVersion{};     // major, minor, release, build
  std::array<std::uint16_t, 4> ProductVersion{};
  std::uint32_t FileFlags = 0;
  std::uint32_t FileOS = 0;
  std::uint32_t FileType = 0;
  std::vector<TVersionStringTable> StringTables;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Translations;  // language, code page
};

// nullopt for anything that is not a well-formed VS_VERSIONINFO: a block that overruns its
// parent, a missing signature, a key without its terminator.
std::optional<TVersionInfo> ParseVersionInfo(std::span<const std::uint8_t> data);

// UTF-16 (little-endian) text up to its terminating zero, as UTF-8; nullopt when no zero
// comes before the end. Characters outside the Basic Multilingual Plane become '?'.
std::optional<std::string> ReadUtf16Text(std::span<const std::uint8_t> bytes);

// "1.0.0.0"
std::string VersionText(const std::array<std::uint16_t, 4>& version);

}  // namespace Pictavo::Ide
