#include "dsm/virtual_scanner/virtual_scanner_dib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "platform/dib_writer.h"
#include "protocol/global_memory.h"

namespace Pictavo::Dsm::VirtualScanner {

namespace {

constexpr std::array<Rgb, 16> kVgaColours{{
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// The 8-bit palette: entries 0 to 215 are the colour cube (index red*36 + green*6 + blue, each
// level a multiple of 51), entries 216 to 255 greys between the cube's own grey levels.
constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51;
constexpr int kCubeEntries = kCubeLevels * kCubeLevels * kCubeLevels;
constexpr int kPaletteGreys = 40;

constexpr std::uint8_t PaletteGrey(int k) {
  return static_cast<std::uint8_t>(((k + 1) * 255 + (kPaletteGreys + 1) / 2) / (kPaletteGreys + 1));
}

// 8x8 ordered-dither (Bayer) matrix, values 0 to 63.
constexpr std::array<std::array<std::uint8_t, 8>, 8> kBayer{{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

int Luminance(Rgb c) { return (299 * c.red + 587 * c.green + 114 * c.blue + 500) / 1000; }

int Distance(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

std::uint8_t NearestVgaColour(Rgb colour) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kVgaColours.size(); ++i) {
    if (Distance(colour, kVgaColours[i]) < Distance(colour, kVgaColours[best])) best = i;
  }
  return static_cast<std::uint8_t>(best);
}

std::uint8_t NearestCubeOrGrey(Rgb colour) {
  const auto level = [](std::uint8_t value) { return (value + kCubeStep / 2) / kCubeStep; };
  const int red = level(colour.red);
  const int green = level(colour.green);
  const int blue = level(colour.blue);
  const Rgb cube{static_cast<std::uint8_t>(red * kCubeStep), static_cast<std::uint8_t>(green * kCubeStep),
                 static_cast<std::uint8_t>(blue * kCubeStep)};
  const int average = (colour.red + colour.green + colour.blue) / 3;
  const int k = std::clamp((average * (kPaletteGreys + 1) + 127) / 255 - 1, 0, kPaletteGreys - 1);
  const Rgb grey{PaletteGrey(k), PaletteGrey(k), PaletteGrey(k)};
  if (Distance(colour, grey) < Distance(colour, cube)) return static_cast<std::uint8_t>(kCubeEntries + k);
  return static_cast<std::uint8_t>(red * kCubeLevels * kCubeLevels + green * kCubeLevels + blue);
}

std::vector<Rgb> ColourTable(const ScannerSettings& settings) {
  const std::uint16_t bits = BitsPerPixel(settings);
  std::vector<Rgb> table;
  if (bits > 8) return table;
  if (settings.pixelType == TWPT_PALETTE) {
    if (bits == 4) return std::vector<Rgb>(kVgaColours.begin(), kVgaColours.end());
    for (int i = 0; i < kCubeEntries; ++i) {
      table.push_back(Rgb{static_cast<std::uint8_t>(i / 36 * kCubeStep), static_cast<std::uint8_t>(i / 6 % 6 * kCubeStep),
                          static_cast<std::uint8_t>(i % 6 * kCubeStep)});
    }
    for (int k = 0; k < kPaletteGreys; ++k) table.push_back(Rgb{PaletteGrey(k), PaletteGrey(k), PaletteGrey(k)});
    return table;
  }
  // BW and GRAY: the ramp from black to white; the flavour changes the samples, not the table.
  const int top = (1 << bits) - 1;
  for (int i = 0; i <= top; ++i) {
    const auto level = static_cast<std::uint8_t>(i * 255 / top);
    table.push_back(Rgb{level, level, level});
  }
  return table;
}

// The chart as the delivered image shows it, turned clockwise by the orientation's angle: each
// row of the image is a row or a column of the chart, read one way or the other.
class TurnedChart {
 public:
  TurnedChart(const Canvas& chart, TW_UINT16 orientation) : FChart(chart), FOrientation(orientation) {}

  // True when the row is the same as the one read before it.
  bool ReadRow(std::int32_t y, std::vector<Rgb>& row) const {
    bool same = false;
    switch (FOrientation) {
      case TWOR_ROT90:  // up the chart's column y
        same = FChart.ReadColumn(y, row);
        std::reverse(row.begin(), row.end());
        break;
      case TWOR_ROT180:  // the chart's row from the bottom, right to left
        same = FChart.ReadRow(FChart.Height() - 1 - y, row);
        std::reverse(row.begin(), row.end());
        break;
      case TWOR_ROT270:  // down the chart's column from the right
        same = FChart.ReadColumn(FChart.Width() - 1 - y, row);
        break;
      default:
        same = FChart.ReadRow(y, row);
        break;
    }
    return same;
  }

 private:
  const Canvas& FChart;
  TW_UINT16 FOrientation;
};

// Samples of 1, 4 or 8 bits, the leftmost in the high bits of a byte, into a zeroed row.
void PutSample(std::span<std::uint8_t> row, std::int32_t x, std::uint16_t bits, std::uint32_t value) {
  Dib::OrIndex(reinterpret_cast<std::byte*>(row.data()), static_cast<std::size_t>(x), bits, value);
}

// Floyd-Steinberg: each dot's error goes 7/16 right, 3/16 down-left, 5/16 down, 1/16 down-right.
class ErrorDiffusion {
 public:
  explicit ErrorDiffusion(std::int32_t width)
      : FCurrent(static_cast<std::size_t>(width) + 2), FNext(static_cast<std::size_t>(width) + 2) {}

  bool White(std::int32_t x, int luminance) {
    const auto at = static_cast<std::size_t>(x) + 1;
    const int value = luminance + FCurrent[at] / 16;
    const bool white = value >= 128;
    const int error = value - (white ? 255 : 0);
    FCurrent[at + 1] += error * 7;
    FNext[at - 1] += error * 3;
    FNext[at] += error * 5;
    FNext[at + 1] += error;
    return white;
  }

  void NextRow() {
    std::swap(FCurrent, FNext);
    std::fill(FNext.begin(), FNext.end(), 0);
  }

 private:
  std::vector<int> FCurrent;  // sixteenths of a level
  std::vector<int> FNext;
};

// Packs a row of black-and-white decisions, the leftmost pixel in the top bit, a byte at a time.
template <class WhiteAt>
void PutBlackAndWhiteRow(std::span<std::uint8_t> row, std::int32_t width, bool vanilla, WhiteAt white) {
  const unsigned flip = vanilla ? 1u : 0u;
  unsigned byte = 0;
  for (std::int32_t x = 0; x < width; ++x) {
    byte = (byte << 1) | ((white(x) ? 1u : 0u) ^ flip);
    if (x % 8 == 7) {
      row[static_cast<std::size_t>(x / 8)] = static_cast<std::uint8_t>(byte);
      byte = 0;
    }
  }
  if (width % 8 != 0) row[static_cast<std::size_t>(width / 8)] = static_cast<std::uint8_t>(byte << (8 - width % 8));
}

}  // namespace

// Each row is read from the chart and made in the pixel type's way. A chart row like the one
// before gives the row before again where the pixels depend on the colours alone (not for a
// halftone, which depends on the row's place, nor a diffusion, which depends on the rows before).
struct PageRows::Maker {
  Maker(const Canvas& chart, const ScannerSettings& settings, bool redFirst)
      : redFirst(redFirst),
        turned(chart, DeliveredTurn(settings)),
        image(ScannedImageGeometry(settings)),
        settings(settings),
        bits(BitsPerPixel(settings)),
        vanilla(settings.pixelFlavor == TWPF_VANILLA),
        colours(static_cast<std::size_t>(image.width)),
        nearest(bits == 4 ? NearestVgaColour : NearestCubeOrGrey) {
    if (settings.pixelType == TWPT_BW && settings.bitDepthReduction == TWBR_DIFFUSION) diffusion.emplace(image.width);
    repeatSame = settings.pixelType != TWPT_BW ||
                 (settings.bitDepthReduction != TWBR_HALFTONE && settings.bitDepthReduction != TWBR_DIFFUSION);
    lastIndex = nearest(last);
  }

  void Make(std::int32_t y, std::span<std::uint8_t> row) {
    const bool same = turned.ReadRow(y, colours);
    if (same && repeatSame && !previous.empty()) {
      std::copy(previous.begin(), previous.end(), row.begin());
      return;
    }
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    switch (settings.pixelType) {
      case TWPT_BW:
        BlackAndWhite(y, row);
        break;
      case TWPT_GRAY: {
        const int top = (1 << bits) - 1;
        for (std::int32_t x = 0; x < image.width; ++x) {
          const int level = (Luminance(colours[static_cast<std::size_t>(x)]) * top + 127) / 255;
          PutSample(row, x, bits, static_cast<std::uint32_t>(vanilla ? top - level : level));
        }
        break;
      }
      case TWPT_PALETTE:
        for (std::int32_t x = 0; x < image.width; ++x) {
          const Rgb colour = colours[static_cast<std::size_t>(x)];
          if (!(colour == last)) {
            last = colour;
            lastIndex = nearest(colour);
          }
          PutSample(row, x, bits, lastIndex);
        }
        break;
      default: {
        std::uint8_t* dot = row.data();
        const int first = redFirst ? 0 : 2;  // the DIB's order is blue first
        for (const Rgb& colour : colours) {
          dot[first] = colour.red;
          dot[1] = colour.green;
          dot[2 - first] = colour.blue;
          dot += 3;
        }
        break;
      }
    }
    if (repeatSame) previous.assign(row.begin(), row.end());
  }

  void BlackAndWhite(std::int32_t y, std::span<std::uint8_t> row) {
    const auto luminance = [this](std::int32_t x) { return Luminance(colours[static_cast<std::size_t>(x)]); };
    switch (settings.bitDepthReduction) {
      case TWBR_HALFTONE: {
        const auto& bayer = kBayer[static_cast<std::size_t>(y % 8)];
        PutBlackAndWhiteRow(row, image.width, vanilla, [&](std::int32_t x) {
          return luminance(x) > bayer[static_cast<std::size_t>(x % 8)] * 4 + 2;
        });
        break;
      }
      case TWBR_DIFFUSION:
        PutBlackAndWhiteRow(row, image.width, vanilla, [&](std::int32_t x) { return diffusion->White(x, luminance(x)); });
        diffusion->NextRow();
        break;
      default:  // TWBR_THRESHOLD
        PutBlackAndWhiteRow(row, image.width, vanilla, [&](std::int32_t x) { return luminance(x) >= settings.threshold; });  // ICAP_THRESHOLD
        break;
    }
  }

  bool redFirst;
  TurnedChart turned;
  ImageGeometry image;
  ScannerSettings settings;
  std::uint16_t bits;
  bool vanilla;
  bool repeatSame = true;
  std::vector<Rgb> colours;
  std::vector<std::uint8_t> previous;  // the last row made, where rows may repeat
  std::optional<ErrorDiffusion> diffusion;
  std::uint8_t (*nearest)(Rgb);
  Rgb last = kBlack;  // the chart is drawn in runs of one colour: the last look-up mostly answers the next
  std::uint8_t lastIndex = 0;
};

PageRows::PageRows(const Canvas& chart, const ScannerSettings& settings, bool redFirst)
    : FMaker(std::make_unique<Maker>(chart, settings, redFirst)) {}
PageRows::~PageRows() = default;

Canvas ScannedChart(const ScannerSettings& settings, std::uint32_t pageIndex) {
  const ImageGeometry image = ScannedImageGeometry(settings);
  const SheetSide side = SideOfPage(pageIndex, Duplexing(settings));
  Canvas chart = DrawTestChart(side.sheet, image.scanWidth, image.scanLength, side.back);
  ApplyLightPath(chart, settings.lightPath);
  ApplyImageControls(chart, settings.brightness, settings.contrast);
  return chart;
}

void PageRows::Make(std::int32_t y, std::span<std::uint8_t> row) { FMaker->Make(y, row); }

std::size_t PageRows::RowBytes() const {
  return (static_cast<std::size_t>(FMaker->image.width) * FMaker->bits + 7) / 8;
}

namespace {

LONG PelsPerMetre(double dpi) { return static_cast<LONG>(std::lround(dpi / 0.0254)); }

// The header of the page's DIB: bottom-up (positive height, the bottom row first), with a
// table of `colours` entries.
Dib::InfoHeader PageHeader(const ScannerSettings& settings, const ImageGeometry& image, std::size_t colours) {
  Dib::InfoHeader header;
  header.width = image.width;
  header.height = image.length;
  header.bitCount = BitsPerPixel(settings);
  header.colorsUsed = static_cast<std::uint32_t>(colours);
  header.xPelsPerMeter = PelsPerMetre(image.xDpi);
  header.yPelsPerMeter = PelsPerMetre(image.yDpi);
  return header;
}

std::vector<std::uint32_t> TableColours(const std::vector<Rgb>& colours) {
  std::vector<std::uint32_t> table;
  for (const Rgb& c : colours) table.push_back((std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue);
  return table;
}

}  // namespace

std::vector<Rgb> ColourTableOf(const ScannerSettings& settings) { return ColourTable(settings); }

std::uint16_t BitsPerPixel(const ScannerSettings& settings) {
  return settings.pixelType == TWPT_RGB ? 24 : settings.bitDepth;
}

std::uint64_t DibSize(const ScannerSettings& settings) {
  const ImageGeometry image = ScannedImageGeometry(settings);
  const std::uint16_t bits = BitsPerPixel(settings);
  return Dib::PackedSize(PageHeader(settings, image, bits <= 8 ? std::size_t{1} << bits : 0));
}

HGLOBAL BuildDib(const Canvas& chart, const ScannerSettings& settings, const HandedMemory& memory) {
  const ImageGeometry image = ScannedImageGeometry(settings);
  if (chart.Width() != image.scanWidth || chart.Height() != image.scanLength) return HGLOBAL{};
  const std::uint64_t size = DibSize(settings);
  if (size > std::numeric_limits<SIZE_T>::max() || size > std::numeric_limits<DWORD>::max()) return HGLOBAL{};

  TTwainBlock block(memory.Twain(), memory.Allocate(static_cast<std::size_t>(size)));
  {
    const TTwainLock lock(memory.Twain(), block.Handle());
    if (!lock || lock.Bytes(static_cast<std::size_t>(size)).size() < size) return HGLOBAL{};
    const std::span<std::uint8_t> bytes = lock.Bytes(static_cast<std::size_t>(size)).first(static_cast<std::size_t>(size));
    const std::vector<std::uint32_t> colours = TableColours(ColourTable(settings));
    const std::optional<Dib::Layout> layout =
        Dib::WriteInfo(std::as_writable_bytes(bytes), PageHeader(settings, image, colours.size()), colours);
    if (!layout) return HGLOBAL{};

    // Made top down, stored where the layout puts each row.
    PageRows rows(chart, settings);
    const std::span<std::uint8_t> bits = bytes.subspan(layout->infoSize);
    for (std::int32_t y = 0; y < image.length; ++y) rows.Make(y, bits.subspan(layout->RowOffset(y), layout->stride));
  }
  return block.Release();
}

}  // namespace Pictavo::Dsm::VirtualScanner
