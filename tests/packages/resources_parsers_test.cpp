// The readers of package resources take outside input: every damaged form is refused without
// reading past the end (ASan watches the reads), and sound input reads as written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "platform/ide/glyph.h"
#include "platform/ide/package_info.h"
#include "platform/ide/version_info.h"
#include "tests/packages/package_expectations.h"

namespace Pictavo::Ide {
namespace {

using ::testing::ElementsAre;

// A missing file marks the test failed and gives an empty vector. That matters to
// ForEachTruncation, which would run no check at all on empty input.
std::vector<std::uint8_t> RepositoryFile(const std::string& name) {
  auto bytes = Pictavo::Test::ReadFileBytes(std::string(PICTAVO_RESOURCE_DIR) + "/" + name);
  EXPECT_TRUE(bytes.has_value()) << name;
  return bytes.value_or(std::vector<std::uint8_t>());
}

// Each prefix of the bytes, copied to a buffer of exactly that size so that ASan sees any read
// past it.
template <class Check>
void ForEachTruncation(const std::vector<std::uint8_t>& bytes, Check check) {
  // Starts with the empty buffer and stops one byte short of the whole, since the complete input
  // is sound and would not be refused.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    check(std::span<const std::uint8_t>(prefix), size);
  }
}

TEST(PackageInfoReader, ReadsTheMakeUpOfBothPackages) {
  const auto design = ParsePackageInfo(RepositoryFile("PDPictavo.packageinfo"));
  ASSERT_TRUE(design.has_value());
  EXPECT_EQ(design->Flags, pfDesignOnly);
  EXPECT_THAT(design->Requires, ElementsAre("vcl"));
  EXPECT_THAT(design->Contains, ElementsAre("Pictavo", "DPictavo", "PDPictavo"));
  const auto runTime = ParsePackageInfo(RepositoryFile("PPictavo.packageinfo"));
  ASSERT_TRUE(runTime.has_value());
  EXPECT_EQ(runTime->Flags, pfRunOnly);
  EXPECT_THAT(runTime->Requires, ElementsAre("vcl"));
  EXPECT_THAT(runTime->Contains, ElementsAre("PPictavo", "Pictavo"));
}

TEST(PackageInfoReader, RefusesEveryTruncationAndTrailingBytes) {
  const auto bytes = RepositoryFile("PDPictavo.packageinfo");
  ForEachTruncation(bytes, [](std::span<const std::uint8_t> prefix, std::size_t size) {
    EXPECT_FALSE(ParsePackageInfo(prefix).has_value()) << size << " bytes";
  });
  // One extra zero is enough for refusal: the data must end exactly where the package information
  // does.
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(ParsePackageInfo(longer).has_value());
}

TEST(PackageInfoReader, RefusesAHugeCountAndUnprintableNames) {
  // The second group of four bytes is the count, here 0xFFFFFFFF with just two bytes after it. A
  // reader that reserved memory or looped on the count alone would fail here.
  const std::vector<std::uint8_t> hugeCount = {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'v', 0};
  EXPECT_FALSE(ParsePackageInfo(hugeCount).has_value());
  // The count is now a plausible 1, but the name consists of its terminating zero alone.
  const std::vector<std::uint8_t> emptyName = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ParsePackageInfo(emptyName).has_value());
  // Again one name, this time 'v' followed by the control character 0x07.
  const std::vector<std::uint8_t> controlChar = {2, 0, 0, 0, 1, 0, 0, 0, 'v', 0x07, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ParsePackageInfo(controlChar).has_value());
}

TEST(VersionInfoReader, RefusesEveryTruncation) {
  // The version resource as the Linux packages embed it is not a file of its own; the reader's
  // own test data is a minimal sound resource built here: fixed info, one table, one text.
  std::vector<std::uint8_t> v;
  auto u16 = [&](unsigned x) { v.push_back(static_cast<std::uint8_t>(x)); v.push_back(static_cast<std::uint8_t>(x >> 8)); };
  auto wide = [&](std::string_view s) { for (char c : s) u16(static_cast<unsigned char>(c)); u16(0); };
  // Aligns to four bytes counted from the start of v, which is also the start of the root block.
  auto pad = [&] { while (v.size() % 4) v.push_back(0); };
  // Writes a block header with length 0 and returns its position. The length is known only once
  // the children are written, so close() fills it in later from the distance to the end of v.
  auto block = [&](std::string_view key, unsigned valueLength, unsigned type) {
    const std::size_t at = v.size();
    u16(0); u16(valueLength); u16(type); wide(key); pad();
    return at;
  };
  auto close = [&](std::size_t at) { const auto n = v.size() - at; v[at] = static_cast<std::uint8_t>(n); v[at + 1] = static_cast<std::uint8_t>(n >> 8); };
  const auto root = block("VS_VERSION_INFO", 52, 0);
  // Thirteen 32-bit words make the 52 bytes announced in the root block. The third and fourth hold
  // the file version, high half first: 0x00010000 and 0 read as 1.0.0.0.
  for (std::uint32_t word : {0xFEEF04BDu, 0x00010000u, 0x00010000u, 0u, 0x00010000u, 0u, 0x3Fu, 0u, 4u, 2u, 0u, 0u, 0u}) {
    u16(word & 0xFFFF); u16(word >> 16);
  }
  const auto fileInfo = block("StringFileInfo", 0, 1);
  const auto table = block("041004E4", 0, 1);
  // The value length of a text counts 16-bit units, zero included, hence 8, whereas the root's 52
  // counts bytes.
  const auto text = block("FileVersion", 8, 1);
  wide("1.0.0.0");
  // All four blocks end at the same byte, 200, so nothing may be appended between these calls. The
  // text block starts at 152 and gets length 48; the table starts at 128 and gets 72.
  close(text); close(table); close(fileInfo); close(root);

  const auto parsed = ParseVersionInfo(v);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(VersionText(parsed->FileVersion), "1.0.0.0");
  ASSERT_EQ(parsed->StringTables.size(), 1u);
  EXPECT_EQ(parsed->StringTables[0].Value("FileVersion"), "1.0.0.0");
  ForEachTruncation(v, [](std::span<const std::uint8_t> prefix, std::size_t size) {
    EXPECT_FALSE(ParseVersionInfo(prefix).has_value()) << size << " bytes";
  });
  auto overrun = v;
  // Changes the low length byte from 48 to 255, so the block would reach from 152 to 407 in a
  // 200-byte resource.
  overrun[text] = 0xFF;  // the text block claims more than its table holds
  EXPECT_FALSE(ParseVersionInfo(overrun).has_value());
}

TEST(GlyphReader, RefusesBitmapsThatAreNoPaletteGlyph) {
  const std::vector<std::uint8_t> good = Pictavo::Test::RepositoryGlyphDib();
  // The undamaged glyph has to be accepted first; otherwise the refusals below would prove nothing
  // about the damage.
  ASSERT_TRUE(ReadGlyph(good).has_value());
  // Takes the bitmap by value and returns the changed copy, so good stays intact and each case
  // below differs from it in one field.
  auto put32 = [](std::vector<std::uint8_t> dib, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) dib[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return dib;
  };
  auto put16 = [](std::vector<std::uint8_t> dib, std::size_t at, std::uint16_t value) {
    dib[at] = static_cast<std::uint8_t>(value);
    dib[at + 1] = static_cast<std::uint8_t>(value >> 8);
    return dib;
  };
  struct TDamage {
    const char* What;
    std::vector<std::uint8_t> Dib;
    const char* Reason;
  };
  // The offsets are those of BITMAPINFOHEADER: 0 header size, 4 width, 8 height, 12 planes, 14
  // bits per pixel, 16 compression, 32 colours used. Height 0x80000000 is the one negative value
  // whose sign cannot be flipped in 32 bits. Header size 0xFFFFFFF0 would wrap if 16 or more were
  // added in 32 bits. With 25 rows the bitmap needs 40 + 1024 + 600 = 1664 bytes, one row more
  // than it has.
  const TDamage damages[] = {
      {"core header", put32(good, 0, 12), "not a BITMAPINFOHEADER bitmap"},
      {"header past the end", put32(good, 0, 0xFFFFFFF0u), "not a BITMAPINFOHEADER bitmap"},
      {"no width", put32(good, 4, 0), "width or height out of range"},
      {"most negative height", put32(good, 8, 0x80000000u), "width or height out of range"},
      {"too tall", put32(good, 8, 257), "width or height out of range"},
      {"two planes", put16(good, 12, 2), "more than one plane"},
      {"16 bits", put16(good, 14, 16), "unsupported bits per pixel"},
      {"RLE8", put32(good, 16, 1), "compressed"},
      {"300 colours for 8 bits", put32(good, 32, 300), "more colours than the bit depth allows"},
      {"taller than its bits", put32(good, 8, 25), "shorter than its colour table and rows"},
  };
  for (const TDamage& damage : damages) {
    std::string why;
    EXPECT_FALSE(ReadGlyph(damage.Dib, &why).has_value()) << damage.What;
    // The exact reason is compared, so a case cannot pass by being refused at some other check.
    // Rewording a message in the reader means changing it here too.
    EXPECT_EQ(why, damage.Reason) << damage.What;
  }
  ForEachTruncation(good, [](std::span<const std::uint8_t> prefix, std::size_t size) {
    EXPECT_FALSE(ReadGlyph(prefix).has_value()) << size << " bytes";
  });
}

TEST(GlyphReader, ReadsTopDownAndBottomUpRowsAlike) {
  const std::vector<std::uint8_t> bottomUp = Pictavo::Test::RepositoryGlyphDib();
  const auto glyph = ReadGlyph(bottomUp);
  ASSERT_TRUE(glyph.has_value());
  // The same picture stored top-down: negative height, rows in the other order.
  std::vector<std::uint8_t> topDown = bottomUp;
  // Pixels start after the 40-byte header and 256 four-byte colours, at 1064. A row is 24 bytes,
  // already a multiple of four, so it has no padding. For y = 0 the copy goes from 1064 + 24 * 23
  // = 1616 to 1064.
  const std::size_t bits = 40 + 256 * 4;
  for (int y = 0; y < 24; ++y) {
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(bits + 24 * (23 - y)), 24,
                topDown.begin() + static_cast<std::ptrdiff_t>(bits + 24 * y));
  }
  const std::int32_t height = -24;
  // Stores -24, or 0xFFFFFFE8, as bytes E8 FF FF FF. The cast to unsigned makes the shift work on
  // the plain bit pattern.
  for (int i = 0; i < 4; ++i) topDown[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
  const auto flipped = ReadGlyph(topDown);
  ASSERT_TRUE(flipped.has_value());
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) ASSERT_EQ(flipped->Pixel(x, y), glyph->Pixel(x, y)) << x << ", " << y;
  }
  // The loop above would also pass if both forms were read upside down, and the corners are all
  // cyan. The pixel in row 4 ties the picture to its upright position, as a flipped reading would
  // fetch row 19.
  EXPECT_EQ(glyph->Pixel(0, 0), 0x00FFFFu);           // the cyan ground, top left
  EXPECT_EQ(glyph->Pixel(10, 4), 0xFFFFFFu);          // the lid's white pad, near the top
}

}  // namespace
}  // namespace Pictavo::Ide
