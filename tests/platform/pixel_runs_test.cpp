// The pixel runs against the plain byte-by-byte result, at every length around their block
// sizes (the SSE2 and word steps and the bytes left after them), into another buffer and in
// place, and never a byte past the run.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pixel_runs.h"

namespace {

namespace Pixels = Pictavo::Pixels;

// Fills the buffer past the run: a byte there that no longer holds this value was written by the
// call.
constexpr std::uint8_t kGuard = 0xA5;

// Since 7 is odd, the values repeat only after 256 bytes, so in the longest run here (120 bytes)
// each byte differs and one taken from the wrong place shows.
std::vector<std::uint8_t> Numbered(std::size_t bytes) {
  std::vector<std::uint8_t> v(bytes);
  for (std::size_t i = 0; i < bytes; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return v;
}

TEST(PixelRunsTest, SwapRedAndBlueExchangesTheOuterBytesOfEveryPixel) {
  for (std::size_t pixels = 0; pixels <= 40; ++pixels) {
    const std::vector<std::uint8_t> in = Numbered(pixels * 3);
    std::vector<std::uint8_t> expected = in;
    // Pixel 0 holds 1, 8, 15 and must become 15, 8, 1.
    for (std::size_t p = 0; p < pixels; ++p) std::swap(expected[p * 3], expected[p * 3 + 2]);

    // Sixteen guard bytes, one SSE2 register, catch a block store running over the end; with 0
    // pixels the buffer is all guard.
    std::vector<std::uint8_t> out(pixels * 3 + 16, kGuard);
    Pixels::SwapRedAndBlue(out.data(), in.data(), pixels);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(pixels * 3)), expected)
        << pixels << " pixels";
    for (std::size_t i = pixels * 3; i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << "written past the run";

    // Source and destination coincide, so a step that reloads bytes already stored would swap them
    // twice.
    std::vector<std::uint8_t> inPlace = in;
    Pixels::SwapRedAndBlue(inPlace.data(), inPlace.data(), pixels);
    EXPECT_EQ(inPlace, expected) << pixels << " pixels, in place";
  }
}

TEST(PixelRunsTest, InvertBytesTurnsOverEveryBit) {
  for (std::size_t bytes = 0; bytes <= 40; ++bytes) {
    const std::vector<std::uint8_t> in = Numbered(bytes);
    std::vector<std::uint8_t> expected = in;
    // ~ works on an int: ~1 is 0xFFFFFFFE, and the cast keeps 0xFE.
    for (std::uint8_t& b : expected) b = static_cast<std::uint8_t>(~b);

    std::vector<std::uint8_t> out(bytes + 16, kGuard);
    Pixels::InvertBytes(out.data(), in.data(), bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(bytes)), expected) << bytes;
    for (std::size_t i = bytes; i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << "written past the run";

    std::vector<std::uint8_t> inPlace = in;
    Pixels::InvertBytes(inPlace.data(), inPlace.data(), bytes);
    EXPECT_EQ(inPlace, expected) << bytes << " bytes, in place";
  }
}

}  // namespace
