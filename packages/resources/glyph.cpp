#include "packages/resources/glyph.h"

#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

#include "platform/dib_writer.h"

namespace Pictavo::Resources {

namespace {

struct TRgb {
  std::uint8_t r, g, b;
};

// A flatbed scanner with its lid raised, seen from the front right: the lid's white pad
// faces the viewer, the glass shows the lamp bar running front to back, the side is in shade.
// Row 0 is the top.
constexpr std::array<std::string_view, kGlyphSize> kArt = {
    "........................",
    ".....KKKKKKKKKKKKKKKK...",
    ".....KGGGGGGGGGGGGGGKD..",
    ".....KGWWWWWWWWWWWWGKD..",
    ".....KGWWWWWWWWWWWWGKD..",
    ".....KGWWWWWWWWWWWWGKD..",
    "......KGWWWWWWWWWWWWGKD.",
    "......KGWWWWWWWWWWWWGKD.",
    "......KGWWWWWWWWWWWWGKD.",
    "......KGSSSSSSSSSSSSGKD.",
    "......KGGGGGGGGGGGGGGKD.",
    "......KKKKKKKKKKKKKKKK..",
    ".....KPPPPPPPPYYPPPPKK..",
    "....KPPPPPPPPYYPPPPKDK..",
    "...KPPPPPPPPYYPPPPKDDK..",
    "..KPPPPPPPPYYPPPPKDDDK..",
    ".KLLLLLLLLLLLLLLKDDDK...",
    "KKKKKKKKKKKKKKKKDDDK....",
    "KLLLLLLLLLLLLLLKDDK.....",
    "KGGGGGGGGGGGYGGKDK......",
    "KGGGGGGGGGGGGGGKK.......",
    "KKKKKKKKKKKKKKKK........",
    "........................",
    "........................",
};

// The colour table: the sixteen standard VGA colours, the glyph's greens, a 6 x 6 x 6 colour
// cube and a grey ramp, 256 entries in all, so that any tool showing the glyph has a full,
// ordinary palette to work with.
constexpr std::size_t kAqua = 14, kWhite = 15, kFirstGreen = 16;
constexpr std::array<TRgb, 16> kVga = {{{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                        {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}}};
constexpr std::string_view kGreenKeys = "KDGLPYS";
constexpr std::array<TRgb, 7> kGreens = {{
    {0, 72, 24},     // K: outline
    {0, 112, 48},    // D: the side, in shade
    {0, 160, 64},    // G: the body
    {120, 216, 120}, // L: lit edges
    {208, 244, 208}, // P: the glass
    {160, 255, 96},  // Y: the scan lamp
    {224, 236, 224}, // S: the pad's shaded hinge edge
}};

constexpr std::array<TRgb, 256> MakePalette() {
  std::array<TRgb, 256> palette{};
  std::size_t n = 0;
  for (const TRgb c : kVga) palette[n++] = c;
  for (const TRgb c : kGreens) palette[n++] = c;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette[n++] = {static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                        static_cast<std::uint8_t>(b * 51)};
  for (int i = 0; n < palette.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(8 + i * 15);  // greys the cube lacks
    palette[n++] = {v, v, v};
  }
  return palette;
}
constexpr std::array<TRgb, 256> kPalette = MakePalette();

std::uint8_t PaletteIndex(char key) {
  if (key == '.') return kAqua;
  if (key == 'W') return kWhite;
  const auto at = kGreenKeys.find(key);
  if (at == std::string_view::npos) throw std::logic_error("glyph art uses an unknown colour key");
  return static_cast<std::uint8_t>(kFirstGreen + at);
}

// An 8-bit info header; imageSize is the header's biSizeImage.
void PutInfoHeader(TBytes& out, int width, int height, std::uint32_t imageSize, std::uint32_t colorsUsed) {
  Dib::InfoHeader header;
  header.width = width;
  header.height = height;
  header.bitCount = 8;
  header.colorsUsed = colorsUsed;
  header.sizeImage = imageSize;
  const std::size_t at = out.size();
  out.resize(at + Dib::kInfoHeaderSize);
  Dib::WriteInfoHeader(std::as_writable_bytes(std::span(out).subspan(at)), header);
}

void PutPalette(TBytes& out) {
  const std::size_t at = out.size();
  out.resize(at + kPalette.size() * Dib::kRgbQuadSize);
  const auto table = std::as_writable_bytes(std::span(out).subspan(at));
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    const TRgb c = kPalette[i];
    Dib::WriteTableColor(table, 0, i, (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b);
  }
}

// The palette index of the icon pixel at (x, y), row 0 at the top; -1 where the
// icon is transparent (outside the glyph and on its cyan ground).
int IconPixel(int x, int y) {
  constexpr int margin = (kIconSize - kGlyphSize) / 2;
  const int gx = x - margin, gy = y - margin;
  if (gx < 0 || gy < 0 || gx >= kGlyphSize || gy >= kGlyphSize) return -1;
  const char key = kArt[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)];
  return key == '.' ? -1 : PaletteIndex(key);
}

}  // namespace

TBytes GlyphDib() {
  static_assert(Dib::RowStride(kGlyphSize, 8) == kGlyphSize, "8-bit rows of the glyph need no padding");
  TBytes dib;
  PutInfoHeader(dib, kGlyphSize, kGlyphSize, kGlyphSize * kGlyphSize, 256);
  PutPalette(dib);
  for (int y = kGlyphSize - 1; y >= 0; --y) {
    for (const char key : kArt[static_cast<std::size_t>(y)]) PutU8(dib, PaletteIndex(key));
  }
  return dib;
}

TBytes GlyphBmpFile() {
  const TBytes dib = GlyphDib();
  const auto header = Dib::BmpFileHeader(dib.size(), Dib::kInfoHeaderSize + kPalette.size() * Dib::kRgbQuadSize);
  const auto* head = reinterpret_cast<const std::uint8_t*>(header.data());
  TBytes file(head, head + header.size());
  PutBytes(file, dib);
  return file;
}

TBytes IconImage() {
  static_assert(Dib::RowStride(kIconSize, 8) == kIconSize, "8-bit rows of the icon need no padding");
  constexpr std::uint32_t kXorSize = kIconSize * kIconSize;
  constexpr auto kAndRow = static_cast<std::uint32_t>(Dib::RowStride(kIconSize, 1));
  TBytes image;
  // An icon's header counts the height of the colour image and the mask together.
  PutInfoHeader(image, kIconSize, 2 * kIconSize, kXorSize + kAndRow * kIconSize, 0);
  PutPalette(image);
  for (int y = kIconSize - 1; y >= 0; --y) {
    for (int x = 0; x < kIconSize; ++x) {
      const int index = IconPixel(x, y);
      PutU8(image, static_cast<std::uint8_t>(index < 0 ? 0 : index));  // black under the mask
    }
  }
  for (int y = kIconSize - 1; y >= 0; --y) {
    TBytes row(kAndRow, 0);
    for (int x = 0; x < kIconSize; ++x) {
      if (IconPixel(x, y) < 0) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    PutBytes(image, row);
  }
  return image;
}

namespace {

// The fields an .ico entry and a group-icon entry share.
void PutIconEntry(TBytes& out, std::uint32_t imageSize) {
  PutU8(out, kIconSize);
  PutU8(out, kIconSize);
  PutU8(out, 0);  // 256 colours
  PutU8(out, 0);
  PutU16(out, 1);  // planes
  PutU16(out, 8);  // bits per pixel
  PutU32(out, imageSize);
}

void PutIconDirHeader(TBytes& out) {
  PutU16(out, 0);
  PutU16(out, 1);  // icons, not cursors
  PutU16(out, 1);  // one image
}

}  // namespace

TBytes IconFile() {
  const TBytes image = IconImage();
  TBytes file;
  PutIconDirHeader(file);
  PutIconEntry(file, static_cast<std::uint32_t>(image.size()));
  PutU32(file, 6 + 16);  // the image follows the directory
  PutBytes(file, image);
  return file;
}

TBytes IconGroup(std::uint16_t iconId) {
  TBytes group;
  PutIconDirHeader(group);
  PutIconEntry(group, static_cast<std::uint32_t>(IconImage().size()));
  PutU16(group, iconId);
  return group;
}

}  // namespace Pictavo::Resources
