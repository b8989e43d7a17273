#pragma once
// What both packages carry, on either platform, checked the same way for the resources the
// Linux packages embed and for those of the Windows DLLs.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Test {

constexpr std::string_view kRunTimeDescription = "Vardel's TPictavo component (run-time)";
constexpr std::string_view kDesignTimeDescription = "Vardel's TPictavo component (design-time)";

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

// The glyph as the repository keeps it (TPICTAVO.bmp), without its file header: the bytes a
// BITMAP resource holds.
std::vector<std::uint8_t> RepositoryGlyphDib();

// File and product version 1.0.0.0 in the fixed part and as the texts FileVersion and
// ProductVersion of the one string table "041004E4"; every other text empty; the translation
// Italian (0x0410) with code page 1252.
void ExpectPackageVersion(std::span<const std::uint8_t> resource);

// A DESCRIPTION resource: the text as UTF-16 with its terminating zero, and nothing after it.
void ExpectDescription(std::span<const std::uint8_t> resource, std::string_view text);

// The glyph: 24 x 24, 8 bits, 256 colours, a flatbed scanner in greens and white on cyan.
void ExpectScannerGlyph(std::span<const std::uint8_t> dib);

}  // namespace Pictavo::Test
