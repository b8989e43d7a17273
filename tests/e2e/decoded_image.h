#pragma once
// Images as the end-to-end tests compare them: every pixel as 0x00RRGGBB, rows top down,
// whichever block or file they came from. The readers are the tests' own (a DIB through the
// tests' one DIB decoder, PNG through libpng, TIFF through libtiff), so that the program's
// writers are checked against an independent reading. Each reader checks what it reads and gives nothing for input that
// does not hold together.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace Pictavo::Test::EndToEnd {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top down

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A packed DIB as a native transfer delivers it: a 40-byte info header, the colour table, then
// the rows, bottom-up (or top-down for a negative height), each padded to 4 bytes.
struct Dib {
  std::vector<std::byte> bytes;  // the whole block, as delivered
  int bitCount = 0;
  std::uint32_t colorsUsed = 0;      // biClrUsed
  std::vector<std::uint32_t> table;  // the colour table, 0x00RRGGBB
  Picture picture;                   // every pixel through the table (or as stored for 24 bits)
};

std::optional<Dib> DecodeDib(std::span<const std::byte> block);

// The colour types of a PNG header.
constexpr int kPngGrey = 0;
constexpr int kPngRgb = 2;
constexpr int kPngPalette = 3;

struct PngFile {
  int bitDepth = 0;  // as the file's header gives them
  int colorType = 0;
  Picture picture;
};

std::optional<PngFile> ReadPng(const std::filesystem::path& file);

// TIFF's photometric interpretations.
constexpr int kTiffMinIsBlack = 1;
constexpr int kTiffRgb = 2;
constexpr int kTiffPalette = 3;

struct TiffPage {
  int bitsPerSample = 0;
  int samplesPerPixel = 0;
  int photometric = 0;
  Picture picture;
};

// Every page of the file, in order; empty when the file cannot be read.
std::vector<TiffPage> ReadTiff(const std::filesystem::path& file);

// A JPEG file through libjpeg: its channels, its JFIF density (unit 1: dots per inch) and its
// pixels as RGB.
struct JpegFile {
  int components = 0;
  int densityUnit = 0;
  int xDensity = 0;
  int yDensity = 0;
  Picture picture;
};

std::optional<JpegFile> ReadJpeg(const std::filesystem::path& file);

// A Netpbm file (P4, P5 or P6, a sample a byte): its magic number's digit, its largest sample
// value (1 for P4), and its pixels with the samples scaled to 0..255 (P4: 1 is black).
struct PnmFile {
  char kind = 0;  // '4', '5' or '6'
  int maxValue = 0;
  Picture picture;
};

std::optional<PnmFile> ReadPnm(const std::filesystem::path& file);

// How far a lossy copy is from the original: the mean of the absolute differences of every
// red, green and blue sample, in levels of 255. Pictures of different sizes are infinitely far.
double MeanSampleDifference(const Picture& expected, const Picture& actual);

// The whole file, or nothing when it cannot be read.
std::optional<std::vector<std::byte>> ReadFileBytes(const std::filesystem::path& file);

// Equal sizes and pixels; the failure names the first pixel that differs.
::testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual);

}  // namespace Pictavo::Test::EndToEnd
