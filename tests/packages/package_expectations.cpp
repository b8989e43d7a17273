/*
 * Compares raw resource bytes with fixed expectations and reports through GoogleTest instead of
 * returning a verdict. The checkers pass a span to the platform/ide readers and test what comes
 * back, so it does not matter where the bytes came from. Their ASSERT lines leave just the
 * checker: the calling test runs on with the failure recorded. The remaining helpers read from
 * disk, one of them supplying the glyph to compare with.
 */
#include "tests/packages/package_expectations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/ide/glyph.h"
#include "platform/ide/version_info.h"

namespace Pictavo::Test {

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> RepositoryGlyphDib() {
  auto file = ReadFileBytes(std::string(PICTAVO_RESOURCE_DIR) + "/TPICTAVO.bmp");
  // The 14 bytes are the BITMAPFILEHEADER, and the size check keeps begin() + 14 inside the
  // buffer. On failure the test is marked failed and the caller gets an empty vector.
  if (!file || file->size() < 14) {
    ADD_FAILURE() << "TPICTAVO.bmp is missing from " << PICTAVO_RESOURCE_DIR;
    return {};
  }
  return std::vector<std::uint8_t>(file->begin() + 14, file->end());
}

void ExpectPackageVersion(std::span<const std::uint8_t> resource) {
  const auto version = Ide::ParseVersionInfo(resource);
  ASSERT_TRUE(version.has_value()) << "not a VS_VERSIONINFO resource";
  using Version = std::array<std::uint16_t, 4>;
  EXPECT_EQ(version->FileVersion, (Version{1, 0, 0, 0}));
  EXPECT_EQ(version->ProductVersion, (Version{1, 0, 0, 0}));
  ASSERT_EQ(version->StringTables.size(), 1u);
  const Ide::TVersionStringTable& table = version->StringTables[0];
  EXPECT_EQ(table.Name, "041004E4");
  EXPECT_EQ(table.Value("FileVersion"), "1.0.0.0");
  EXPECT_EQ(table.Value("ProductVersion"), "1.0.0.0");
  // Other keys may be present or absent, but those present must have empty values.
  for (const auto& [key, value] : table.Values) {
    if (key != "FileVersion" && key != "ProductVersion") {
      EXPECT_EQ(value, "") << key;
    }
  }
  using Translation = std::pair<std::uint16_t, std::uint16_t>;
  EXPECT_THAT(version->Translations, ::testing::ElementsAre(Translation{0x0410, 1252}));
}

void ExpectDescription(std::span<const std::uint8_t> resource, std::string_view text) {
  EXPECT_EQ(Ide::ReadUtf16Text(resource), std::string(text));
  // Two bytes per character plus the zero: a 3-character text needs (3 + 1) * 2 = 8. This holds
  // for ASCII, where one char is one UTF-16 unit.
  EXPECT_EQ(resource.size(), (text.size() + 1) * 2) << "the description has bytes after its terminating zero";
}

void ExpectScannerGlyph(std::span<const std::uint8_t> dib) {
  std::string why;
  const auto glyph = Ide::ReadGlyph(dib, &why);
  ASSERT_TRUE(glyph.has_value()) << why;
  EXPECT_EQ(glyph->Width, 24);
  EXPECT_EQ(glyph->Height, 24);
  EXPECT_EQ(glyph->BitCount, 8);
  EXPECT_EQ(glyph->Colors, 256);
  // Every pixel is cyan ground, white, or a green; the ground frames the picture. A swapped
  // colour order (RGB for BGR) or a wrong colour table turns the cyan ground yellow and fails.
  int cyan = 0, white = 0, green = 0;
  for (int y = 0; y < glyph->Height; ++y) {
    for (int x = 0; x < glyph->Width; ++x) {
      const std::uint32_t c = glyph->Pixel(x, y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      // Cyan comes before green because a near-cyan such as (0, 255, 200) also has green as its
      // largest part.
      if (r < 64 && g > 192 && b > 192) {
        ++cyan;
      } else if (r > 240 && g > 240 && b > 240) {
        ++white;
      } else if (g > r && g > b) {
        ++green;
      } else {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is neither cyan, white nor green: " << std::hex << c;
      }
    }
  }
  for (const auto& [x, y] : {std::pair{0, 0}, {23, 0}, {0, 23}, {23, 23}}) {
    const std::uint32_t c = glyph->Pixel(x, y);
    EXPECT_EQ(c, 0x00FFFFu) << "corner (" << x << ", " << y << ") is not the cyan ground";
  }
  // These are floors out of 24 * 24 = 576 pixels, so retouching a few pixels need not fail.
  EXPECT_GE(white, 40) << "the raised lid's white pad is missing";
  EXPECT_GE(green, 150) << "the scanner's green body is missing";
  EXPECT_GE(cyan, 100) << "the cyan ground is missing";
}

}  // namespace Pictavo::Test
