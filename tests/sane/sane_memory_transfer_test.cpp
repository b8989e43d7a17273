// Memory transfers from SANE's test backend through the manager and the SANE module: strips
// read from the device as they are asked for, the same pixels as the native page and as
// scanimage's, for every kind of page the backend makes, pages of unknown height included.
#include <gmock/gmock.h>

#include "protocol/transfer_records.h"
#include "tests/sane/sane_call_probe.h"
#include "tests/sane/sane_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;

// One kind of page: `conf` goes to Configure, and `name` becomes the end of the test's name, so
// gtest needs it unique and made of letters, digits or underscores. A zero row length means
// scanimage's lines hold nothing beyond their pixels.
struct MemoryCase {
  const char* name;
  std::map<std::string, std::string> conf;
  std::size_t scanimageRowBytes = 0;  // see ScanWithScanimage
};

// WithParamInterface, not TestWithParam: SaneSourceTest already derives from ::testing::Test, and
// a second copy of that base would be ambiguous.
class SaneMemoryTransferTest : public SaneSourceTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(SaneMemoryTransferTest, StripsHoldTheNativePageAndScanimagesPixels) {
  const MemoryCase& c = GetParam();
  // The configuration is read at the next manager session, so it has to be written before the
  // source opens.
  Configure(c.conf);
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS) << "condition " << Condition();
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const TransferResult native = TransferOne();
  ASSERT_EQ(native.rc, TWRC_XFERDONE);
  ASSERT_TRUE(native.dib.has_value());
  // The mechanism can only be set while the source is not enabled. TransferOne has ended the one
  // page, which is what lets MSG_DISABLEDS through here.
  ASSERT_EQ(Disable(), TWRC_SUCCESS);

  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  ASSERT_THAT(LastEvents(), ::testing::ElementsAre(MSG_XFERREADY));
  // An odd buffer: three rows and a bit, so that every page comes in many strips.
  const std::size_t rowBytes = (static_cast<std::size_t>(native.dib->width) * native.dib->bitCount + 7) / 8;
  // The 5 spare bytes are meant to hold no further row: a row of 100 bytes gives a buffer of 305,
  // room for three rows with 5 bytes left over.
  const TransferResult page = TransferOneInMemory(static_cast<TW_UINT32>(rowBytes * 3 + 5));
  ASSERT_EQ(page.rc, TWRC_XFERDONE) << "condition " << page.condition;
  ASSERT_TRUE(page.dib.has_value());
  EXPECT_EQ(page.pending, 0);
  // A lower bound in integer division: 100 rows at three a strip need 34 strips, and the check
  // asks for more than 32.
  EXPECT_GT(page.strips, native.dib->Rows() / 3 - 1);
  EXPECT_EQ(page.dib->bitCount, native.dib->bitCount);
  EXPECT_EQ(page.dib->table, native.dib->table);
  // Sizes are asserted first, so that a failure below speaks of pixel values and not of a page cut
  // short.
  ASSERT_EQ(page.dib->width, native.dib->width);
  ASSERT_EQ(page.dib->Rows(), native.dib->Rows());
  // EXPECT_TRUE around == keeps gtest from printing both pages' values when they differ.
  EXPECT_TRUE(page.dib->values == native.dib->values) << "the memory page differs from the native one";
  // No arguments: test.conf alone sets the options, so both programs scan with the same settings.
  const auto reference = ScanWithScanimage(ConfigDir(), {}, c.scanimageRowBytes);
  ASSERT_TRUE(reference.has_value()) << "scanimage failed";
  EXPECT_TRUE(SamePixels(*page.dib, *reference));
}

// Options left out keep the backend's defaults: "Gray" is the default page, and "Gray16" changes
// its depth alone. In "PplLoss" scanimage's written line is 157 * 3 = 471 bytes, longer than its
// pixels.
const MemoryCase kMemoryCases[] = {
    {"Gray", {}},
    {"Color", {{"mode", "Color"}}},
    {"Lineart", {{"depth", "1"}}},
    {"OddWidthLineart", {{"depth", "1"}, {"br_x", "79.0"}}},
    {"Gray16", {{"depth", "16"}}},
    {"Color16", {{"mode", "Color"}, {"depth", "16"}}},
    // Unknown heights stream: the strips come in order until the frame ends.
    {"HandScanner", {{"hand-scanner", "true"}}},
    {"ThreePass", {{"mode", "Color"}, {"three-pass", "true"}, {"three-pass-order", "GBR"}}},
    {"ThreePassHandScanner", {{"mode", "Color"}, {"three-pass", "true"}, {"hand-scanner", "true"}}},
    {"PplLoss", {{"ppl-loss", "7"}, {"mode", "Color"}}, 157 * 3},
    // Reads of 37 bytes: lines are put together from pieces.
    {"ReadLimit", {{"read-limit", "true"}, {"read-limit-size", "37"}, {"mode", "Color"}}},
};

INSTANTIATE_TEST_SUITE_P(Pages, SaneMemoryTransferTest, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaneSourceTest, MemoryTransferStreamsAPageOfUnknownHeight) {
  Configure({{"hand-scanner", "true"}});
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  // No size given, so the strips come in buffers of the source's preferred size.
  const TransferResult page = TransferOneInMemory();
  EXPECT_EQ(Field(page.info.ImageLength), -1) << "known only at the end";
  ASSERT_EQ(page.rc, TWRC_XFERDONE);
  ASSERT_TRUE(page.dib.has_value());
  EXPECT_GT(page.dib->Rows(), 0);
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  EXPECT_TRUE(SamePixels(*page.dib, *reference));
}

TEST_F(SaneSourceTest, MemoryTransferRefusesABufferWithoutRoomForARowAndTakesALargerOne) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  TDCSetupMemXfer sizes{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &sizes), TWRC_SUCCESS);
  TDCImageInfo info{};
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  // Unary plus makes a copy of the packed field, as Field does. A grey sample is one byte, so the
  // smallest buffer in bytes equals the width in pixels.
  EXPECT_EQ(+sizes.MinBufSize, static_cast<TW_UINT32>(Field(info.ImageWidth)));  // one grey row
  // One byte short of a row, the largest buffer that must still be refused.
  std::vector<std::uint8_t> small(sizes.MinBufSize - 1);
  TDCImageMemXfer strip{};
  strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(small.size()), small.data()};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  // Nothing was read: the whole page still comes, one row a strip.
  const TransferResult page = TransferOneInMemory(sizes.MinBufSize);
  ASSERT_EQ(page.rc, TWRC_XFERDONE);
  ASSERT_TRUE(page.dib.has_value());
  // The buffer holds exactly one row, so strips and rows must agree in number.
  EXPECT_EQ(page.strips, page.dib->Rows());
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  EXPECT_TRUE(SamePixels(*page.dib, *reference));
}

TEST_F(SaneSourceTest, MemoryTransfersAreOutOfSequenceUnderOtherMechanisms) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  for (const TW_UINT16 mechanism : {TWSX_NATIVE, TWSX_FILE}) {
    SCOPED_TRACE(mechanism);
    ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, mechanism), TWRC_SUCCESS);
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    // Ample room for a row, so the refusal comes from the mechanism and not from the size, which
    // would give TWCC_BADVALUE.
    std::vector<std::uint8_t> buffer(64 * 1024);
    TDCImageMemXfer strip{};
    strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_SEQERROR);
    // The page is still there for the native transfer.
    const TransferResult page = TransferOne();
    EXPECT_EQ(page.rc, TWRC_XFERDONE);
    // Back to the open state, where the next round may set its mechanism.
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
  }
}

TEST_F(SaneSourceTest, APageLeftPartWayLeavesTheNextPageWhole) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  TDCImageInfo info{};
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  // Two grey rows at one byte a pixel: a width of 100 gives 200 bytes.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(Field(info.ImageWidth)) * 2);
  TDCImageMemXfer strip{};
  strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
  // TWRC_SUCCESS, not TWRC_XFERDONE: rows of this page remain when MSG_ENDXFER gives it up.
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip), TWRC_SUCCESS);
  TDCPendingXfers pending{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  // Two pages were asked for and the abandoned one counts as done, which leaves 2 - 1 = 1.
  ASSERT_EQ(+pending.Count, 1);
  const TransferResult second = TransferOneInMemory();
  ASSERT_EQ(second.rc, TWRC_XFERDONE) << "condition " << second.condition;
  ASSERT_TRUE(second.dib.has_value());
  EXPECT_EQ(second.pending, 0);
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  // Rows left over from the first page would shift this one and show up here.
  EXPECT_TRUE(SamePixels(*second.dib, *reference));
  ASSERT_EQ(Disable(), TWRC_SUCCESS);
  // Asked before TearDown runs, so nothing closed there can account for the zero.
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

}  // namespace
}  // namespace Pictavo::Test
