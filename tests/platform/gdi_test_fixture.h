#pragma once
// Shared by the GDI tests: a fixture that proves each test releases every GDI object it made,
// and small readers of what a bitmap holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/linux/win32_hooks.h"
#include "tests/support/dib_builder.h"

namespace Pictavo::Test {

// Proves, when it ends, that as many GDI objects live as when it began.
class GdiLeakCheck {
 public:
  GdiLeakCheck() : FLiveObjects(Win32::LiveGdiObjects()) {}
  ~GdiLeakCheck() { EXPECT_EQ(Win32::LiveGdiObjects(), FLiveObjects) << "a test left a GDI object behind"; }
  GdiLeakCheck(const GdiLeakCheck&) = delete;
  GdiLeakCheck& operator=(const GdiLeakCheck&) = delete;

 private:
  std::size_t FLiveObjects;
};

// A test with the screen's DC at hand.
class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FScreen = GetDC(0);
    ASSERT_NE(FScreen, 0u);
  }
  void TearDown() override { EXPECT_EQ(ReleaseDC(0, FScreen), 1); }

  HDC Screen() const { return FScreen; }

  // The bitmap's pixels as 0x00RRGGBB, row 0 at the top; empty for an unknown bitmap.
  static std::vector<std::uint32_t> Pixels(HBITMAP bitmap) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (!Win32::ReadBitmapPixels(bitmap, width, height, pixels)) return {};
    return pixels;
  }

  static BITMAP Describe(HBITMAP bitmap) {
    BITMAP info{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    return info;
  }

  static const BITMAPINFO* Info(const std::vector<std::byte>& dib) {
    return reinterpret_cast<const BITMAPINFO*>(dib.data());
  }
  // Where the rows of a packed DIB from BuildDib start.
  static const std::byte* Bits(const std::vector<std::byte>& dib, const DibDescription& spec) {
    return dib.data() + (dib.size() - DibStride(spec.width, spec.bitCount) * static_cast<std::size_t>(spec.height));
  }

 private:
  GdiLeakCheck FLeakCheck;  // checks after TearDown has given the screen's DC back
  HDC FScreen = 0;
};

// Sets whether the pixel loops may use vector instructions while it lives.
class VectorLoopsAllowed {
 public:
  explicit VectorLoopsAllowed(bool allow) : FBefore(Win32::AllowVectorPixelLoops(allow)) {}
  ~VectorLoopsAllowed() { Win32::AllowVectorPixelLoops(FBefore); }
  VectorLoopsAllowed(const VectorLoopsAllowed&) = delete;
  VectorLoopsAllowed& operator=(const VectorLoopsAllowed&) = delete;

 private:
  bool FBefore;
};

// The rules GDI matches colours by, worked out plainly for the expected pixels: a colour of
// luminance 128 or more is white in a monochrome bitmap, and an indexed DIB takes the nearest
// table colour by squared distance, the first entry where two are as near.
bool Bright(std::uint32_t rgb);
unsigned NearestTableIndex(const std::vector<std::uint32_t>& table, std::uint32_t rgb);

}  // namespace Pictavo::Test
