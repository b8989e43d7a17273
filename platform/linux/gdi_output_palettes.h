#pragma once
// The colour tables GetDIBits describes its 1-, 4- and 8-bit output with, and the nearest entry
// of the 4- and 8-bit tables for any colour (squared distance; the first entry of equal
// distance), worked out from the table's make-up instead of searching it.
//
// These are the plain forms, a few look-ups a pixel; gdi_pixel_rows_avx2.cpp holds the same
// rules as vector arithmetic.
#include <array>
#include <cstdint>

#include "platform/linux/gdi_objects.h"

namespace Pictavo::Gdi {

constexpr std::uint32_t Rgb(unsigned red, unsigned green, unsigned blue) noexcept {
  return (red << 16) | (green << 8) | blue;
}

constexpr std::array<std::uint32_t, 2> kMonoTable{kBlack, kWhite};
constexpr std::array<std::uint32_t, 16> kVgaTable{
    Rgb(0, 0, 0),     Rgb(128, 0, 0),     Rgb(0, 128, 0),     Rgb(128, 128, 0),  Rgb(0, 0, 128), Rgb(128, 0, 128),
    Rgb(0, 128, 128), Rgb(192, 192, 192), Rgb(128, 128, 128), Rgb(255, 0, 0),    Rgb(0, 255, 0), Rgb(255, 255, 0),
    Rgb(0, 0, 255),   Rgb(255, 0, 255),   Rgb(0, 255, 255),   Rgb(255, 255, 255)};

// A 6x6x6 colour cube (blue fastest), then 40 greys between its own six.
constexpr int kCubeEntries = 216;
constexpr int kCubeGreys = 40;
constexpr int CubeGreyLevel(int k) noexcept { return k * 255 / (kCubeGreys + 1); }  // grey k of 1..40
constexpr std::array<std::uint32_t, 256> MakeCubeTable() noexcept {
  std::array<std::uint32_t, 256> table{};
  std::size_t at = 0;
  for (unsigned red = 0; red < 6; ++red)
    for (unsigned green = 0; green < 6; ++green)
      for (unsigned blue = 0; blue < 6; ++blue) table[at++] = Rgb(red * 51, green * 51, blue * 51);
  for (int grey = 1; grey <= kCubeGreys; ++grey) {
    const auto level = static_cast<unsigned>(CubeGreyLevel(grey));
    table[at++] = Rgb(level, level, level);
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCubeTable = MakeCubeTable();

constexpr int Square(int value) noexcept { return value * value; }
constexpr int Distance(int a, int b) noexcept { return a < b ? b - a : a - b; }

// The nearest entry of the cube table, worked out from the table's make-up instead of searching
// it. The cube is a grid, so its nearest entry takes the nearest level channel by channel
// (levels 51 apart: never a tie). The nearest grey is the one nearest to the colour's mean,
// since the distance to grey L is the sum of squares plus 3 (L - mean)^2 (the lower grey where
// two are as near). The cube entries come first in the table, so a grey wins only when
// strictly nearer. Every term is looked up by channel or by the channels' sum:
//   grey distance - cube distance = sum of (v^2 - cube error(v)) + (3 L^2 - 2 L sum).
class CubeMap {
 public:
  constexpr CubeMap() noexcept {
    for (int v = 0; v < 256; ++v) {
      const int level = (v + 25) / 51;
      FRed[v] = static_cast<std::uint8_t>(level * 36);
      FGreen[v] = static_cast<std::uint8_t>(level * 6);
      FBlue[v] = static_cast<std::uint8_t>(level);
      FSquareLessError[v] = Square(v) - Square(v - level * 51);
    }
    for (int sum = 0; sum < kSums; ++sum) {
      int best = 1;
      for (int k = 2; k <= kCubeGreys; ++k) {
        if (Distance(3 * CubeGreyLevel(k), sum) < Distance(3 * CubeGreyLevel(best), sum)) best = k;
      }
      const int level = CubeGreyLevel(best);
      FGrey[sum] = static_cast<std::uint8_t>(kCubeEntries - 1 + best);
      FGreyTerm[sum] = 3 * level * level - 2 * level * sum;
    }
  }
  constexpr unsigned Nearest(std::uint32_t rgb) const noexcept {
    const unsigned red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    const unsigned sum = red + green + blue;
    const int greyLessCube = FSquareLessError[red] + FSquareLessError[green] + FSquareLessError[blue] + FGreyTerm[sum];
    return greyLessCube < 0 ? FGrey[sum] : static_cast<unsigned>(FRed[red] + FGreen[green] + FBlue[blue]);
  }

 private:
  static constexpr int kSums = 3 * 255 + 1;
  std::uint8_t FRed[256]{};
  std::uint8_t FGreen[256]{};
  std::uint8_t FBlue[256]{};
  int FSquareLessError[256]{};
  std::uint8_t FGrey[kSums]{};  // the grey entry nearest to a colour of this channel sum
  int FGreyTerm[kSums]{};
};

// The nearest entry of the VGA table, from its make-up: the eight colours of levels 0 and 128
// (a grid, indexes 0 to 6 and 8), the eight of levels 0 and 255 (indexes 0 and 9 to 15), and
// silver (index 7). Each grid's nearest takes the nearer level channel by channel; at 64 both
// levels are as near and 0 wins, as its entry comes first. Of the three candidates the nearest
// wins, the lower index where they are as near. Each channel's share is looked up.
class VgaMap {
 public:
  constexpr VgaMap() noexcept {
    for (int v = 0; v < 256; ++v) {
      const bool half = v > 64, full = v > 127;
      FHalf[v] = static_cast<unsigned>(Square(v - (half ? 128 : 0)));
      FFull[v] = static_cast<unsigned>(Square(v - (full ? 255 : 0)));
      FSilver[v] = static_cast<unsigned>(Square(v - 192));
      FHalfBit[v] = half ? 1 : 0;
      FFullBit[v] = full ? 1 : 0;
    }
  }
  constexpr unsigned Nearest(std::uint32_t rgb) const noexcept {
    const unsigned red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    const unsigned halfBits = FHalfBit[red] | (FHalfBit[green] << 1) | (FHalfBit[blue] << 2);
    const unsigned fullBits = FFullBit[red] | (FFullBit[green] << 1) | (FFullBit[blue] << 2);
    // (distance, index) as one number: the smallest is the nearest entry, the lower index
    // of two as near.
    const unsigned half = (FHalf[red] + FHalf[green] + FHalf[blue]) << 4 | (halfBits == 7 ? 8 : halfBits);
    const unsigned full = (FFull[red] + FFull[green] + FFull[blue]) << 4 | (fullBits == 0 ? 0 : 8 + fullBits);
    const unsigned silver = (FSilver[red] + FSilver[green] + FSilver[blue]) << 4 | 7;
    const unsigned nearer = half < full ? half : full;
    return (nearer < silver ? nearer : silver) & 0xF;
  }

 private:
  unsigned FHalf[256]{};
  unsigned FFull[256]{};
  unsigned FSilver[256]{};
  unsigned FHalfBit[256]{};
  unsigned FFullBit[256]{};
};

inline constexpr CubeMap kCubeMap{};
inline constexpr VgaMap kVgaMap{};

// The nearest entry of a colour (0x00RRGGBB) in each table.
constexpr unsigned NearestCubeEntry(std::uint32_t rgb) noexcept { return kCubeMap.Nearest(rgb); }
constexpr unsigned NearestVgaEntry(std::uint32_t rgb) noexcept { return kVgaMap.Nearest(rgb); }

}  // namespace Pictavo::Gdi
