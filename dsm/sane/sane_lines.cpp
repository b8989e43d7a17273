/*
 * Turns one line of SANE samples into a row of packed bits, 8-bit grey or BGR, chosen by PutLine
 * from the frame format and depth. The row needs (width + 7) / 8, width or width * 3 bytes for
 * these. Single-colour frames fill one channel, so a full colour row takes three calls on the same
 * row.
 */
#include "dsm/sane/sane_lines.h"

#include <cstddef>
#include <cstring>

#include "platform/pixel_runs.h"

namespace Pictavo::Dsm::Sane {
namespace {

// SANE gives 16-bit samples in the machine's byte order, so the shift finds the high byte on
// either kind: 0xABCD gives 0xAB. The copy avoids an unaligned read.
std::uint8_t High8(const SANE_Byte* samples, std::size_t i) {
  std::uint16_t value = 0;
  std::memcpy(&value, samples + i * 2, sizeof(value));
  return static_cast<std::uint8_t>(value >> 8);
}

void PutLineart(std::uint8_t* row, const SANE_Byte* line, std::size_t width, bool vanilla) {
  // SANE: 1 is black. Chocolate (0 darkest) turns the bits over; the table matches.
  const std::size_t bytes = (width + 7) / 8;
  if (vanilla) {
    std::memcpy(row, line, bytes);
  } else {
    Pixels::InvertBytes(row, line, bytes);
  }
  // Clears the padding bits, which inversion would otherwise set: a width of 10 takes 2 bytes, and
  // the mask 0xC0 keeps the last two pixels.
  if (width % 8 != 0) row[bytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
}

void PutGrey(std::uint8_t* row, const SANE_Byte* line, std::size_t width, int depth, bool vanilla) {
  if (depth == 8) {
    if (!vanilla) {
      std::memcpy(row, line, width);
    } else {
      Pixels::InvertBytes(row, line, width);  // 255 - x
    }
    return;
  }
  // XOR with 0xFF equals 255 - x: the sample 0x1234 becomes 0x12, or 0xED for vanilla.
  const std::uint8_t flip = vanilla ? 0xFF : 0x00;
  for (std::size_t x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(High8(line, x) ^ flip);
}

void PutColour(std::uint8_t* row, const SANE_Byte* line, std::size_t width, int depth) {
  if (depth == 8) {
    Pixels::SwapRedAndBlue(row, line, width);
    return;
  }
  for (std::size_t x = 0; x < width; ++x) {
    row[x * 3] = High8(line, x * 3 + 2);
    row[x * 3 + 1] = High8(line, x * 3 + 1);
    row[x * 3 + 2] = High8(line, x * 3);
  }
}

// One channel of three (0 red, 1 green, 2 blue) into its place in the BGR row.
void PutChannel(std::uint8_t* row, const SANE_Byte* line, std::size_t width, int depth, int channel) {
  // Red starts at offset 2 and blue at 0; stepping by 3 leaves the other two channels as earlier
  // passes wrote them.
  std::uint8_t* out = row + (2 - channel);
  if (depth == 8) {
    for (std::size_t x = 0; x < width; ++x) out[x * 3] = line[x];
  } else {
    for (std::size_t x = 0; x < width; ++x) out[x * 3] = High8(line, x);
  }
}

}  // namespace

void PutLine(std::span<std::uint8_t> row, const SANE_Parameters& p, const SANE_Byte* line, bool vanilla) {
  const auto width = static_cast<std::size_t>(p.pixels_per_line);
  // The flavour reaches only grey frames; colour rows come out the same for both.
  switch (p.format) {
    case SANE_FRAME_GRAY:
      if (p.depth == 1) {
        PutLineart(row.data(), line, width, vanilla);
      } else {
        PutGrey(row.data(), line, width, p.depth, vanilla);
      }
      return;
    case SANE_FRAME_RGB:
      PutColour(row.data(), line, width, p.depth);
      return;
    case SANE_FRAME_RED:
      PutChannel(row.data(), line, width, p.depth, 0);
      return;
    case SANE_FRAME_GREEN:
      PutChannel(row.data(), line, width, p.depth, 1);
      return;
    case SANE_FRAME_BLUE:
      PutChannel(row.data(), line, width, p.depth, 2);
      return;
  }
}

}  // namespace Pictavo::Dsm::Sane
