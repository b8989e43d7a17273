#pragma once
// Shared by the DIB conversion tests: a fixture that proves every GDI object and global block
// is released, and readers of what a bitmap and a palette hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/win32_test_hooks.h"
#include "tests/support/dib_builder.h"
#include "twain/dib_to_bitmap.h"

namespace Pictavo::Test {

class DibTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(_WIN32)
    FLiveObjects = Win32::LiveGdiObjects();
    FLiveBlocks = Win32::LiveGlobalBlocks();
#endif
  }
  void TearDown() override {
#if !defined(_WIN32)  // counted by the Linux stand-in only
    EXPECT_EQ(Win32::LiveGdiObjects(), FLiveObjects) << "a GDI object was left behind";
    EXPECT_EQ(Win32::LiveGlobalBlocks(), FLiveBlocks) << "a global block was left behind";
#endif
  }

  static std::vector<std::uint32_t> Pixels(HBITMAP bitmap) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (!Win32::ReadBitmapPixels(bitmap, width, height, pixels)) return {};
    return pixels;
  }
  static std::vector<PALETTEENTRY> Entries(HPALETTE palette) {
    std::vector<PALETTEENTRY> entries(GetPaletteEntries(palette, 0, 0, nullptr));
    if (!entries.empty()) GetPaletteEntries(palette, 0, static_cast<UINT>(entries.size()), entries.data());
    return entries;
  }
  static BITMAP Describe(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    return info;
  }

 private:
  std::size_t FLiveObjects = 0;
  std::size_t FLiveBlocks = 0;
};

}  // namespace Pictavo::Test

// Beside PALETTEENTRY, where the test macros find it.
inline bool operator==(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}
