// The virtual scanner's memory and file transfers: the same page as a native transfer, strip by
// strip or tile by tile, in buffers of the sizes it asks for.
#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

#include "protocol/global_memory.h"
#include "protocol/record_string.h"
#include "protocol/transfer_records.h"
#include "tests/scanner/scanner_fixture.h"
#include "tests/support/scratch_directory.h"

namespace Pictavo::Test::Scanner {
namespace {

// One row of the depth table. The first three settings are negotiated before scanning; tiles
// chooses tiles over strips and, in the test below, also has the buffer lent as a global handle
// instead of a pointer.
struct DepthCase {
  const char* name;
  TW_UINT16 pixelType;
  TW_UINT16 bitDepth;
  TW_UINT16 reduction;
  bool tiles;
};

class MemoryTransferTest : public ScannerTest, public ::testing::WithParamInterface<DepthCase> {
 protected:
  // Runs in the opened but not yet enabled state, where capabilities may be set. The pixel type
  // goes before the bit depth, because a depth applies to the current pixel type. The frame may be
  // answered with a check-status code, since the source may adjust it, so only outright failure is
  // refused. The count of 1 makes the page the last one pending.
  void Configure(const DepthCase& c) {
    ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 50), TWRC_SUCCESS);
    ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, 50), TWRC_SUCCESS);
    // An odd width and height: 1.31 x 1.73 inches at 50 dpi.
    ASSERT_NE(SetFrame(0.2, 0.1, 1.51, 1.83), TWRC_FAILURE);
    ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, c.pixelType), TWRC_SUCCESS);
    ASSERT_EQ(SetUInt16(ICAP_BITDEPTH, c.bitDepth), TWRC_SUCCESS);
    ASSERT_EQ(SetUInt16(ICAP_BITDEPTHREDUCTION, c.reduction), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
  }
};

// The page's samples, top row first, as the strips or tiles put them.
struct MemoryPage {
  TDCImageInfo info{};
  std::vector<std::vector<std::uint8_t>> rows;
  int strips = 0;
};

// Fetches one page through repeated memory transfers and pieces it together by the offsets each
// strip or tile reports. The source must already be enabled with a page ready; the image info is
// read first, because it gives the size of the rows to fill.
MemoryPage TransferInMemory(ScannerTest& test, std::uint32_t bufferSize, bool asHandle,
                            const std::function<TW_UINT16(TW_UINT32, TW_UINT16, TW_UINT16, void*)>& call) {
  MemoryPage page;
  EXPECT_EQ(call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &page.info), TWRC_SUCCESS);
  // Rounds a row up to whole bytes without further padding: 65 one-bit pixels take (65 + 7) / 8 =
  // 9 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(page.info.ImageWidth) * page.info.BitsPerPixel + 7) / 8;
  page.rows.assign(static_cast<std::size_t>(page.info.ImageLength), std::vector<std::uint8_t>(rowBytes));
  // Only one of the two buffers has a size: the global block when lending a handle, the vector
  // when lending a pointer.
  TGlobalBlock handle(asHandle ? GlobalAlloc(GHND, bufferSize) : HGLOBAL{});
  std::vector<std::uint8_t> pointer(asHandle ? 0 : bufferSize);
  // The bound ends the loop even if the source never reports the last strip.
  for (int guard = 0; guard < 100000; ++guard) {
    TDCImageMemXfer strip{};
    // The application owns the memory, so the same buffer is lent on every pass, while the record
    // around it starts from zero each time.
    strip.Memory.Flags = TWMF_APPOWNS | (asHandle ? TWMF_HANDLE : TWMF_POINTER);
    strip.Memory.Length = bufferSize;
    strip.Memory.TheMem = asHandle ? MemRefOfHandle(handle.Handle()) : pointer.data();
    // Success means more strips follow; XFERDONE comes with the last strip, which still carries
    // pixels. That is why the loop breaks only after the copy below.
    const TW_UINT16 result = call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
    if (result != TWRC_SUCCESS && result != TWRC_XFERDONE) {
      ADD_FAILURE() << "strip " << page.strips << " answered " << result;
      break;
    }
    ++page.strips;
    // The unary plus passes a copy of the value, so that the matcher's reference parameters do not
    // bind to a field of the record itself.
    EXPECT_LE(+strip.BytesWritten, bufferSize);
    // A piece at the right or bottom edge must report only the columns and rows that lie on the
    // page, as the copy below places it by these numbers.
    EXPECT_LE(strip.XOffset + strip.Columns, +static_cast<TW_UINT32>(page.info.ImageWidth));
    EXPECT_LE(strip.YOffset + strip.Rows, +static_cast<TW_UINT32>(page.info.ImageLength));
    // Locked after the call and unlocked at the end of the pass, so this lock is not held while
    // the source fills the block.
    const TGlobalLock lock(handle.Handle());
    const std::uint8_t* bytes = asHandle ? lock.Bytes().data() : pointer.data();
    // The division drops any remainder, so a tile has to start on a byte boundary: column 64 at 4
    // bits per pixel starts at byte 32.
    const std::size_t first = strip.XOffset * static_cast<std::size_t>(page.info.BitsPerPixel) / 8;
    // The bytes of a row that hold pixels, leaving out padding: 65 columns of 24 bits are 195
    // bytes, even if BytesPerRow says 196.
    const std::size_t own = (strip.Columns * static_cast<std::size_t>(page.info.BitsPerPixel) + 7) / 8;
    for (TW_UINT32 r = 0; r < strip.Rows; ++r) {
      // The source side steps by BytesPerRow, padding included, while the target is the page's own
      // row. Tiles side by side thus fill different parts of the same row.
      std::copy_n(bytes + r * strip.BytesPerRow, own, page.rows[strip.YOffset + r].begin() + static_cast<std::ptrdiff_t>(first));
    }
    if (result == TWRC_XFERDONE) break;
  }
  TDCPendingXfers pending{};
  // The page is finished only when the transfer is ended, also after XFERDONE; until then the
  // source stays in its transferring state.
  EXPECT_EQ(call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  static_cast<void>(test);
  return page;
}

// Reads one sample in the form the decoded native page uses: 0xRRGGBB for colour, otherwise the
// grey level or palette index.
std::uint32_t SampleAt(const MemoryPage& page, int x, int y) {
  const auto& row = page.rows[static_cast<std::size_t>(y)];
  const int bits = page.info.BitsPerPixel;
  if (bits == 24) return (std::uint32_t{row[x * 3]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2];
  const int bit = x * bits;
  // Samples are packed from the high bit down. At 4 bits, x = 3 starts at bit 12, so byte 1 is
  // shifted by 8 - 4 - 4 = 0 and masked with 15, giving the low half. The depth must divide 8 for
  // a sample to stay within one byte.
  return (row[static_cast<std::size_t>(bit / 8)] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Scans twice with the same settings, first natively as the reference and then through memory, and
// compares every pixel.
TEST_P(MemoryTransferTest, StripsAndTilesHoldTheNativePagesPixels) {
  const DepthCase& c = GetParam();
  Open();
  Configure(c);
  const TransferredPage native = ScanOnePage();
  // The native scan leaves the source enabled, and capabilities are set only once it is disabled
  // again.
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);

  ASSERT_EQ(SetUInt16(ICAP_XFERMECH, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(SetOneValue(ICAP_TILES, TWTY_BOOL, c.tiles ? 1 : 0), TWRC_SUCCESS);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TDCSetupMemXfer sizes{};
  // Asked after the tile setting and the enabling, so that the sizes belong to the transfer about
  // to start.
  ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &sizes), TWRC_SUCCESS);
  EXPECT_LE(+sizes.MinBufSize, +sizes.Preferred);
  EXPECT_LE(+sizes.Preferred, +sizes.MaxBufSize);
  // The smallest buffer it takes: one strip row or one tile at a time.
  const MemoryPage page = TransferInMemory(*this, sizes.MinBufSize, c.tiles,
                                           [this](TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
                                             return Call(dg, dat, msg, data);
                                           });
  // The sizes are asserted before the loops, because the loops index the memory page by the native
  // page's dimensions.
  ASSERT_EQ(+page.info.ImageWidth, native.dib.width);
  ASSERT_EQ(+page.info.ImageLength, native.dib.Rows());
  // With the smallest buffer the page has to come in several pieces; a single piece would leave
  // the assembling untested.
  EXPECT_GT(page.strips, 1);
  for (int y = 0; y < native.dib.Rows(); ++y) {
    // An assertion, so the first differing pixel ends the test with its position instead of
    // reporting thousands.
    for (int x = 0; x < native.dib.width; ++x) ASSERT_EQ(SampleAt(page, x, y), native.dib.Value(x, y)) << x << "," << y;
  }
  // The loops above compared palette indices, which mean the same colours only if both palettes
  // agree. The number of entries is checked, then entry 5 as a sample, packed as 0xRRGGBB.
  if (c.pixelType == TWPT_PALETTE) {
    TDCPalette8 palette{};
    ASSERT_EQ(Call(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette), TWRC_SUCCESS);
    ASSERT_EQ(+palette.NumColors, native.dib.table.size());
    const TDCElement8 e = palette.Colors[5];
    EXPECT_EQ((std::uint32_t{e.Channel1} << 16) | (std::uint32_t{e.Channel2} << 8) | e.Channel3, native.dib.table[5]);
  }
}

// The depths of 1, 4, 8 and 24 bits reach both branches of SampleAt. Tiles, and with them the
// global handle, run at 1, 8 and 24 bits.
INSTANTIATE_TEST_SUITE_P(
    Depths, MemoryTransferTest,
    ::testing::Values(DepthCase{"BlackAndWhite", TWPT_BW, 1, TWBR_THRESHOLD, false},
                      DepthCase{"BlackAndWhiteDiffusedInTiles", TWPT_BW, 1, TWBR_DIFFUSION, true},
                      DepthCase{"Grey4", TWPT_GRAY, 4, TWBR_THRESHOLD, false},
                      DepthCase{"Grey8InTiles", TWPT_GRAY, 8, TWBR_THRESHOLD, true},
                      DepthCase{"Palette4", TWPT_PALETTE, 4, TWBR_THRESHOLD, false},
                      DepthCase{"Palette8", TWPT_PALETTE, 8, TWBR_THRESHOLD, false},
                      DepthCase{"Rgb", TWPT_RGB, 24, TWBR_THRESHOLD, false},
                      DepthCase{"RgbInTiles", TWPT_RGB, 24, TWBR_THRESHOLD, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives the tests without parameters a suite of their own over the same fixture.
class ScannerTransferTest : public ScannerTest {};

// With the native mechanism in force, a memory or file transfer is out of sequence. The refusals
// leave the page pending, so ending the transfer still succeeds.
TEST_F(ScannerTransferTest, StripsAndFilesComeOnlyByTheirMechanism) {
  Open();
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);  // natively, as every session starts
  // 1 << 20 is 1,048,576 bytes. The condition expected below is the sequence error, not the bad
  // value that a short buffer gets.
  std::vector<std::uint8_t> buffer(1 << 20);
  TDCImageMemXfer strip{};
  strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip), TWRC_FAILURE);
  // Read straight after the refused call, since the condition code describes the latest failure.
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  TDCPendingXfers pending{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
}

// Offers the source two unusable buffers in turn, then a proper one in the same session, to show
// that a refusal does not use up the page.
TEST_F(ScannerTransferTest, ABufferTooSmallOrNotLentIsRefused) {
  Open();
  ASSERT_EQ(SetUInt16(ICAP_XFERMECH, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TDCSetupMemXfer sizes{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &sizes), TWRC_SUCCESS);
  std::vector<std::uint8_t> buffer(sizes.MinBufSize);
  TDCImageMemXfer strip{};
  // The vector really has the minimum size; only the stated length is one byte short, and that
  // length is what must be judged.
  strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, sizes.MinBufSize - 1, buffer.data()};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, sizes.MinBufSize, nullptr};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip), TWRC_FAILURE);
  // Still in state 6: the page can be transferred once a buffer comes.
  strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, sizes.MinBufSize, buffer.data()};
  // Success and not XFERDONE: the smallest buffer takes just the first strip. Ending the transfer
  // below then gives up the rest of the page.
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip), TWRC_SUCCESS);
  TDCPendingXfers pending{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
}

// A compressed page comes in runs that fill the buffer lent, each saying its compression, the
// last with TWRC_XFERDONE; JPEG and Group 4 only where the page fits them, and never natively.
struct FitCase {
  const char* name;
  TW_UINT16 pixelType;
  TW_UINT16 compression;
  TW_UINT16 mechanism;
  // The compression that the image info and the strips must report, TWCP_NONE where the requested
  // one does not suit the pixel type or the mechanism.
  TW_UINT16 delivered;
};

class CompressedStripsTest : public ScannerTest, public ::testing::WithParamInterface<FitCase> {};

// Requests a compression, checks which one the image info announces and, if there is one, collects
// the whole compressed stream through a small buffer.
TEST_P(CompressedStripsTest, ComeInRunsOfTheBufferAndOnlyWhereThePageFits) {
  const FitCase& c = GetParam();
  Open();
  ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, c.pixelType), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_XFERMECH, c.mechanism), TWRC_SUCCESS);
  // The setting succeeds even for a pixel type it does not suit; the fallback to no compression
  // shows only in the image info below.
  ASSERT_EQ(SetUInt16(ICAP_COMPRESSION, c.compression), TWRC_SUCCESS);
  ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  TDCImageInfo info{};
  ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(+info.Compression, c.delivered);
  if (c.delivered != TWCP_NONE) {
    constexpr std::uint32_t kBuffer = 1000;  // runs of an odd size
    std::vector<std::uint8_t> buffer(kBuffer), page;
    TW_UINT16 result = TWRC_SUCCESS;
    // Goes on while the source answers success; XFERDONE ends the loop after its bytes have been
    // added.
    for (int guard = 0; guard < 100000 && result == TWRC_SUCCESS; ++guard) {
      TDCImageMemXfer strip{};
      strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, kBuffer, buffer.data()};
      result = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
      ASSERT_TRUE(result == TWRC_SUCCESS || result == TWRC_XFERDONE) << result;
      EXPECT_EQ(+strip.Compression, c.delivered);
      // A run without bytes would bring the stream no further, so each must carry at least one.
      ASSERT_GT(+strip.BytesWritten, 0u);
      ASSERT_LE(+strip.BytesWritten, kBuffer);
      if (result == TWRC_SUCCESS) {
        EXPECT_EQ(+strip.BytesWritten, kBuffer);  // only the last run is short
      }
      // Only the bytes written are kept. If the last run held 340 bytes, the other 660 in the
      // buffer would be left over from the run before.
      page.insert(page.end(), buffer.begin(), buffer.begin() + strip.BytesWritten);
    }
    EXPECT_EQ(result, TWRC_XFERDONE);
    // The page's uncompressed size, each row rounded up to bytes before multiplying: 65 x 87
    // pixels of one bit make 9 * 87 = 783 bytes.
    const std::size_t pixels = (static_cast<std::size_t>(info.ImageWidth) * static_cast<std::size_t>(info.BitsPerPixel) + 7) /
                               8 * static_cast<std::size_t>(info.ImageLength);
    EXPECT_LT(page.size(), pixels);  // it is compressed
    // A JPEG stream opens with the start-of-image marker FF D8, so the first run must begin at the
    // stream's start.
    if (c.delivered == TWCP_JPEG) {
      EXPECT_EQ(page[0], 0xFF);
      EXPECT_EQ(page[1], 0xD8);
    }
  }
  TDCPendingXfers pending{};
  // Also ends the page in the uncompressed cases, where no strip was fetched.
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
}

// The first three cases suit their pixel type. The next three do not, and the last fails only
// because the transfer is native.
INSTANTIATE_TEST_SUITE_P(
    Fits, CompressedStripsTest,
    ::testing::Values(FitCase{"Group4", TWPT_BW, TWCP_GROUP4, TWSX_MEMORY, TWCP_GROUP4},
                      FitCase{"JpegGrey", TWPT_GRAY, TWCP_JPEG, TWSX_MEMORY, TWCP_JPEG},
                      FitCase{"JpegColour", TWPT_RGB, TWCP_JPEG, TWSX_MEMORY, TWCP_JPEG},
                      FitCase{"JpegOfBlackAndWhite", TWPT_BW, TWCP_JPEG, TWSX_MEMORY, TWCP_NONE},
                      FitCase{"Group4OfColour", TWPT_RGB, TWCP_GROUP4, TWSX_MEMORY, TWCP_NONE},
                      FitCase{"JpegOfAPalette", TWPT_PALETTE, TWCP_JPEG, TWSX_MEMORY, TWCP_NONE},
                      FitCase{"JpegNatively", TWPT_RGB, TWCP_JPEG, TWSX_NATIVE, TWCP_NONE}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes a native grey scan as the reference, then writes the page once per format and compares the
// samples in the file with it.
TEST_F(ScannerTransferTest, AFileTransferWritesTheNativePageAsBmpOrTiff) {
  ScratchDirectory dir("scanner-file");
  Open();
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 50), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, 50), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, TWPT_GRAY), TWRC_SUCCESS);
  const TransferredPage native = ScanOnePage();
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_XFERMECH, TWSX_FILE), TWRC_SUCCESS);
  // Every pass is a full session: the file is set up while the source is disabled, then come
  // enabling, transfer, ending and disabling, which makes the next setup possible.
  for (const TW_UINT16 format : {TWFF_BMP, TWFF_TIFF}) {
    SCOPED_TRACE(format);
    const std::string name = (dir / (format == TWFF_BMP ? "page.bmp" : "page.tif")).string();
    TDCSetupFileXfer setup{};
    // The path has to fit the record's fixed string whole; a shortened one would name a different
    // file from the one read back.
    ASSERT_TRUE(StoreWholeRecordString(setup.FileName, name));
    setup.Format = format;
    ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    // A file transfer writes the whole page in one call, so the first answer is already XFERDONE.
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
    TDCPendingXfers pending{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
    std::ifstream in(name, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A BMP file header is 14 bytes long, and taking the span beyond it needs at least that many.
    ASSERT_GT(bytes.size(), 14u);
    if (format == TWFF_BMP) {
      // Behind its file header a BMP is laid out like a native DIB, so the same decoder reads
      // both.
      const auto dib = Pictavo::Test::DecodeDib(std::as_bytes(std::span(bytes)).subspan(14));
      ASSERT_TRUE(dib);
      EXPECT_EQ(dib->values, native.dib.values);
    } else {
      // A little-endian baseline TIFF whose pixels, one strip from offset 8, are the page's rows.
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("II*\0", 4));
      const int width = native.dib.width;
      for (int y : {0, native.dib.Rows() / 2, native.dib.Rows() - 1}) {
        for (int x : {0, width / 3, width - 1}) {
          // Grey takes one byte per pixel and rows have no padding: at width 65, pixel (2, 1) is
          // at 8 + 65 + 2 = 75. The cast keeps levels above 127 from turning negative where char
          // is signed.
          EXPECT_EQ(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(8 + y * width + x)]), native.dib.Value(x, y));
        }
      }
    }
  }
  TDCSetupFileXfer unknown{};
  ASSERT_TRUE(StoreWholeRecordString(unknown.FileName, (dir / "page.png").string()));
  unknown.Format = TWFF_PNG;
  // An unsupported format is refused at setup, before any page is scanned.
  EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &unknown), TWRC_FAILURE);
}

// Colour goes blue first into a BMP and red first into a TIFF: each file keeps every pixel's
// three samples where the native page has them.
TEST_F(ScannerTransferTest, AColourFileTransferKeepsEachPixelsSamplesInTheirFormatsOrder) {
  ScratchDirectory dir("scanner-colour-file");
  Open();
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 50), TWRC_SUCCESS);
  ASSERT_EQ(SetFix32(ICAP_YRESOLUTION, 50), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, TWPT_RGB), TWRC_SUCCESS);
  const TransferredPage native = ScanOnePage();
  ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_XFERMECH, TWSX_FILE), TWRC_SUCCESS);
  for (const TW_UINT16 format : {TWFF_BMP, TWFF_TIFF}) {
    SCOPED_TRACE(format);
    const std::string name = (dir / (format == TWFF_BMP ? "page.bmp" : "page.tif")).string();
    TDCSetupFileXfer setup{};
    ASSERT_TRUE(StoreWholeRecordString(setup.FileName, name));
    setup.Format = format;
    ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
    ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
    ASSERT_EQ(Enable(false), TWRC_SUCCESS);
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
    TDCPendingXfers pending{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_SUCCESS);
    std::ifstream in(name, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 14u);
    if (format == TWFF_BMP) {
      const auto dib = Pictavo::Test::DecodeDib(std::as_bytes(std::span(bytes)).subspan(14));
      ASSERT_TRUE(dib);
      // The decoder gives colour as 0xRRGGBB whatever the byte order in the file, so equal values
      // mean the blue-first order was written correctly.
      EXPECT_EQ(dib->values, native.dib.values);
      continue;
    }
    const int width = native.dib.width;
    // Checked before indexing. The file may be longer than the header and pixels, as a TIFF also
    // holds its directory.
    ASSERT_GE(bytes.size(), static_cast<std::size_t>(8 + 3 * width * native.dib.Rows()));
    for (int y : {0, native.dib.Rows() / 2, native.dib.Rows() - 1}) {
      for (int x : {0, width / 3, width - 1}) {
        // Three bytes per pixel without row padding: at width 65, pixel (2, 1) starts at 8 + 3 *
        // 67 = 209.
        const auto at = static_cast<std::size_t>(8 + 3 * (y * width + x));
        // Each char becomes an unsigned byte before it is widened; otherwise a negative one would
        // spread its sign over the other channels.
        const std::uint32_t rgb = std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 16 |
                                  std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 8 |
                                  static_cast<std::uint8_t>(bytes[at + 2]);
        EXPECT_EQ(rgb, native.dib.Value(x, y)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace Pictavo::Test::Scanner
