// Backends that answer what SANE allows or what no backend should: option 0 of another shape,
// an area that has no length in the device's unit, frame formats SANE does not define, reads
// that bring nothing for ever. The test backend answers, with the script's changes on top.
#include <gmock/gmock.h>

#include "protocol/fix32.h"
#include "tests/sane/sane_call_probe.h"
#include "tests/sane/sane_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;

TEST_F(SaneSourceTest, AnOptionZeroThatIsNoCountIsNeverRead) {
  // A string of 64 bytes where the count of the options should be: the backend writes all 64.
  SANE_Option_Descriptor text{};
  text.name = "";
  text.title = "Number of options";
  text.type = SANE_TYPE_STRING;
  text.size = 64;
  text.cap = SANE_CAP_SOFT_DETECT;
  Script().optionZero = text;
  if (OpenSource() == TWRC_SUCCESS && Enable() == TWRC_SUCCESS) {
    const TransferResult page = TransferOne();
    static_cast<void>(page);
  }
  EXPECT_EQ(Script().optionZeroReads, 0) << "option 0 is read only as a one-word integer";
}

TEST_F(SaneSourceTest, AnAreaInPixelsOfADeviceWithoutResolutionIsRefused) {
  Script().hidden = {"resolution"};
  Script().inPixels = {"tl-x", "tl-y", "br-x", "br-y"};
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_UNITS, TWTY_UINT16, TWUN_PIXELS), TWRC_SUCCESS);
  Script().numbersSet.clear();
  TDCImageLayout layout{};
  layout.Frame.Left = DoubleToFix32(-1);
  layout.Frame.Top = DoubleToFix32(-1);
  layout.Frame.Right = DoubleToFix32(5);
  layout.Frame.Bottom = DoubleToFix32(5);
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  EXPECT_THAT(Script().numbersSet, ::testing::IsEmpty()) << "no corner reached the device";
}

class SaneFrameFormatTest : public SaneSourceTest, public ::testing::WithParamInterface<int> {};

TEST_P(SaneFrameFormatTest, AFrameFormatSaneDoesNotDefineFailsThePage) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  Script().frameFormat = GetParam();
  const TransferResult page = TransferOne();
  EXPECT_EQ(page.infoRc, TWRC_FAILURE);
  EXPECT_EQ(page.rc, TWRC_FAILURE);
  EXPECT_EQ(page.condition, TWCC_OPERATIONERROR);
  EXPECT_FALSE(page.dib.has_value());
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

// 5 and 7 lie inside SANE_Frame's range of values, 8 and beyond outside it.
INSTANTIATE_TEST_SUITE_P(Formats, SaneFrameFormatTest, ::testing::Values(5, 7, 8, 1000, -1));

TEST_F(SaneSourceTest, ADeviceThatReadsNothingForEverFailsThePage) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  Script().emptyReads = true;
  const TransferResult page = TransferOne();
  EXPECT_EQ(page.rc, TWRC_FAILURE);
  EXPECT_EQ(page.condition, TWCC_OPERATIONERROR);
  EXPECT_EQ(page.pending, 0) << "a failed page ends the batch";
  EXPECT_EQ(DevicesLeftScanning(), 0u);
  // Waited out with pauses, not by asking as fast as the device answers.
  EXPECT_LT(Script().reads, 2000);
}

}  // namespace
}  // namespace Pictavo::Test
