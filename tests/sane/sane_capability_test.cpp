// Capabilities answered from the test backend's options, and their effect on the page.
#include <gmock/gmock.h>

#include <cstring>

#include "protocol/fix32.h"
#include "tests/sane/sane_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::DoubleNear;
using ::testing::ElementsAre;

// Resolution is counted per current unit, so a change of ICAP_UNITS must rescale the whole range.
// In centimetres 1200 dpi becomes 1200 / 2.54 = 472.44 and the current 50 becomes 19.69.
TEST_F(SaneSourceTest, ResolutionIsTheBackendsRangeInTheCurrentUnit) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  struct Case {
    TW_UINT16 units;
    double perInch;  // units per inch
  };
  for (const Case c : {Case{TWUN_INCHES, 1.0}, Case{TWUN_CENTIMETERS, 2.54}}) {
    SCOPED_TRACE(c.units);
    ASSERT_EQ(SetCapability(ICAP_UNITS, TWTY_UINT16, c.units), TWRC_SUCCESS);
    const auto range = GetCapability(ICAP_XRESOLUTION);
    ASSERT_EQ(range.rc, TWRC_SUCCESS);
    ASSERT_EQ(range.conType, TWON_RANGE);
    // A range holds its item type in the first two bytes, then four bytes each for minimum (2),
    // maximum (6), step (10), default (14) and current value (18).
    ASSERT_EQ(U16At(range.bytes, 0), TWTY_FIX32);
    // The test backend: 1 to 1200 dpi in steps of 1, 50 now.
    EXPECT_THAT(Fix32At(range.bytes, 2), DoubleNear(1.0 / c.perInch, 1e-4));
    EXPECT_THAT(Fix32At(range.bytes, 6), DoubleNear(1200.0 / c.perInch, 1e-3));
    EXPECT_THAT(Fix32At(range.bytes, 18), DoubleNear(50.0 / c.perInch, 1e-4));
  }
  // 75 dots per inch, asked in dots per centimetre, comes back as it was asked.
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 75.0 / 2.54), TWRC_SUCCESS);
  // The loop's last pass left centimetres as the unit, so the 29.53 just set means dots per
  // centimetre. The device works in whole dpi, yet converting to 75 and back must not drift.
  const auto current = GetCapability(ICAP_XRESOLUTION, MSG_GETCURRENT);
  ASSERT_EQ(current.conType, TWON_ONEVALUE);
  EXPECT_THAT(Fix32At(current.bytes, 2), DoubleNear(75.0 / 2.54, 1e-3));
}

// An out-of-range resolution is a partial success, not a failure: the nearest value is taken and
// TWRC_CHECKSTATUS tells the application to read back what it got. Here 5000 becomes 1200.
TEST_F(SaneSourceTest, AResolutionBeyondTheRangeTakesTheNearestAndSaysSo) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  EXPECT_EQ(SetFix32(ICAP_XRESOLUTION, 5000.0), TWRC_CHECKSTATUS);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  const auto current = GetCapability(ICAP_XRESOLUTION, MSG_GETCURRENT);
  EXPECT_THAT(Fix32At(current.bytes, 2), DoubleNear(1200.0, 1e-3));
  // 72.5 lies inside the range but between two steps of 1, so it cannot be kept exactly either.
  EXPECT_EQ(SetFix32(ICAP_XRESOLUTION, 72.5), TWRC_CHECKSTATUS) << "whole dots per inch only";
}

TEST_F(SaneSourceTest, TheResolutionSetIsTheOneScanned) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 30.0), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, 30.0), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const TransferResult page = TransferOne();
  ASSERT_TRUE(page.dib.has_value());
  EXPECT_THAT(Fix32ToDouble(page.info.XResolution), DoubleNear(30.0, 1e-3));
  // 30 dots per 0.0254 m is 1181.1 per metre, stored as a whole number.
  EXPECT_EQ(page.dib->xPelsPerMeter, 1181);  // 30 dpi
  // The same backend configuration scanned by scanimage gives the expected pixels, so a resolution
  // that was only reported and never reached the device would show here.
  const auto reference = ScanWithScanimage(ConfigDir(), {"--resolution", "30"});
  ASSERT_TRUE(reference.has_value());
  EXPECT_TRUE(SamePixels(*page.dib, *reference));
}

TEST_F(SaneSourceTest, CapabilitiesCanBeReadWhileThePageIsScanned) {
  // The test backend, like real ones, refuses its options between sane_start and the end.
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 40.0), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  for (const TW_UINT16 cap : {ICAP_XRESOLUTION, ICAP_PIXELTYPE, CAP_FEEDERENABLED}) {
    SCOPED_TRACE(cap);
    EXPECT_EQ(GetCapability(cap, MSG_GETCURRENT).rc, TWRC_SUCCESS);
  }
  // The answer must be the 40 set before Enable, not a default put in because the device could not
  // be asked.
  EXPECT_THAT(Fix32At(GetCapability(ICAP_XRESOLUTION, MSG_GETCURRENT).bytes, 2), DoubleNear(40.0, 1e-3));
  // Reading capabilities must not disturb the scan: the page still has to come through complete.
  EXPECT_EQ(TransferOne().rc, TWRC_XFERDONE);
}

TEST_F(SaneSourceTest, TheFrameIsTheScanAreaInTheCurrentUnit) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_SUCCESS);
  TDCImageLayout layout{};
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT, &layout), TWRC_SUCCESS);
  // The backend's default area: 0..80 mm across, 0..100 mm down.
  EXPECT_THAT(Fix32ToDouble(layout.Frame.Right), DoubleNear(8.0, 1e-3));
  EXPECT_THAT(Fix32ToDouble(layout.Frame.Bottom), DoubleNear(10.0, 1e-3));
  // Left, top, right and bottom in centimetres, the unit set above: 10, 20, 50 and 75 mm on the
  // device.
  layout.Frame = TDCFrame{DoubleToFix32(1.0), DoubleToFix32(2.0), DoubleToFix32(5.0), DoubleToFix32(7.5)};
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
  // Reads into the same structure, so the checks below see the source's answer in place of the
  // request.
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
  EXPECT_THAT(Fix32ToDouble(layout.Frame.Left), DoubleNear(1.0, 1e-3));
  EXPECT_THAT(Fix32ToDouble(layout.Frame.Bottom), DoubleNear(7.5, 1e-3));
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const TransferResult page = TransferOne();
  ASSERT_TRUE(page.dib.has_value());
  // scanimage takes a corner and a size instead of two corners: the width is 50 - 10 = 40 mm and
  // the height 75 - 20 = 55 mm.
  const auto reference = ScanWithScanimage(ConfigDir(), {"-l", "10", "-t", "20", "-x", "40", "-y", "55"});
  ASSERT_TRUE(reference.has_value());
  EXPECT_TRUE(SamePixels(*page.dib, *reference));
}

TEST_F(SaneSourceTest, PixelTypesAndBitDepthsAreWhatTheBackendDelivers) {
  Configure({{"depth", "16"}});
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  const auto types = GetCapability(ICAP_PIXELTYPE);
  ASSERT_EQ(types.conType, TWON_ENUMERATION);
  // Gray at depth 1 is lineart; Color is there at 8 or 16 bits.
  EXPECT_THAT(EnumerationItems(types.bytes), ElementsAre(TWPT_BW, TWPT_GRAY, TWPT_RGB));
  // 16-bit grey arrives as 8 bits: the enumeration says so.
  EXPECT_THAT(EnumerationItems(GetCapability(ICAP_BITDEPTH).bytes), ElementsAre(8));
  EXPECT_EQ(SetCapability(ICAP_BITDEPTH, TWTY_UINT16, 16), TWRC_FAILURE);
  // The bit depths depend on the pixel type: after the change to black and white the list must go
  // from 8 to 1.
  ASSERT_EQ(SetCapability(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
  EXPECT_THAT(EnumerationItems(GetCapability(ICAP_BITDEPTH).bytes), ElementsAre(1));
  EXPECT_EQ(SetCapability(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_PALETTE), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
}

TEST_F(SaneSourceTest, VanillaLineartKeepsBlackBlackThroughTheColourTable) {
  Configure({{"depth", "1"}});
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_PIXELFLAVOR, TWTY_UINT16, TWPF_VANILLA), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const TransferResult page = TransferOne();
  ASSERT_TRUE(page.dib.has_value());
  // Entry 0 is white and entry 1 black, which matches SANE's lineart, where a set bit is black. If
  // table and bits disagreed, the page would come out inverted.
  EXPECT_THAT(page.dib->table, ElementsAre(0xFFFFFFu, 0x000000u)) << "vanilla: zero is lightest";
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  EXPECT_TRUE(SamePixels(*page.dib, *reference));
}

TEST_F(SaneSourceTest, WhatTheBackendHasNoOptionForIsRefused) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  // The test backend has a flatbed and a feeder: no transparency unit.
  for (const TW_UINT16 cap : {ICAP_LIGHTPATH, ICAP_ORIENTATION, ICAP_BITDEPTHREDUCTION}) {
    SCOPED_TRACE(cap);
    EXPECT_EQ(GetCapability(cap).rc, TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_CAPUNSUPPORTED);
  }
  const auto feeder = GetCapability(CAP_FEEDERENABLED);
  ASSERT_EQ(feeder.rc, TWRC_SUCCESS);
  EXPECT_EQ(U16At(feeder.bytes, 0), TWTY_BOOL);
  // In a single-value container the item follows the two-byte type, hence offset 2.
  EXPECT_EQ(U32At(feeder.bytes, 2), 0u) << "the flatbed is the backend's default";
  const auto online = GetCapability(CAP_DEVICEONLINE);
  ASSERT_EQ(online.rc, TWRC_SUCCESS);
  EXPECT_EQ(U32At(online.bytes, 2), 1u);
}

}  // namespace
}  // namespace Pictavo::Test
