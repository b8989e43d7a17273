// Compressed memory transfers: ICAP_COMPRESSION asked for with the memory transfer, the strips
// of a JPEG or Group 4 page put together into the page's file, delivered as its bytes or
// decoded into a DIB, and every compressed strip held against the buffer and the page.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "protocol/global_memory.h"
#include "protocol/twain_messages.h"
#include "tests/support/dib_decoder.h"
#include "tests/twain/engine_fixture.h"
#include "twain/compressed_page.h"
#if !defined(_WIN32)
#include <tiffio.h>

#include "apps/common/fax_g4.h"
#include "apps/common/jpeg_file.h"
#endif

namespace Pictavo::Test {
namespace {

using Message = NotifyWindow::Message;
// Compared as a whole message, so a reported failure must also carry zero in both parameters.
const Message kFailure{WM_TWAIN_FAILURE, 0, 0};

// Starts from the page an uncompressed test would use, so size, depth and the default 100 dpi
// agree between the two kinds and only the compression differs.
TDCImageInfo CompressedInfo(TW_UINT16 pixelType, int bits, int width, int height, TW_UINT16 compression) {
  TDCImageInfo info = PageInfo(pixelType, bits, width, height);
  info.Compression = compression;
  return info;
}

// Bytes shaped as a JPEG stream (SOI, a marker, EOI), for the cases that do not decode it.
std::vector<std::uint8_t> JpegShaped(std::size_t size) {
  // The filler is not 0xFF, so no marker can turn up between the start and the end. The size must
  // be at least 6, or the closing marker would overwrite the opening ones.
  std::vector<std::uint8_t> bytes(size, 0x5A);
  bytes[0] = 0xFF, bytes[1] = 0xD8, bytes[2] = 0xFF, bytes[3] = 0xE0;
  bytes[size - 2] = 0xFF, bytes[size - 1] = 0xD9;
  return bytes;
}

// Drives an acquisition from the settings to the messages its owner receives. A test queues pages
// in the fake, calls Acquire() to negotiate and enable the source, then Transfer() to run the
// pages through. After that it looks at what the window collected: DIB messages, compressed pages,
// strips and progress. Pages must be queued before Transfer(), which does not return until the
// transfer is over.
class CompressedTransferTest : public EngineTest {
 protected:
  void SetUp() override { fake.AddSource("Flatbed"); }
  // A WM_TWAIN_IMAGE message hands over a global block, which the receiver has to free. Here the
  // test is the receiver, and Decode() leaves the block alone, so it is freed in this one place.
  // Some tests call this by hand to free the blocks earlier.
  void TearDown() override {
    for (const Message& m : window.Messages()) {
      // The handle travels in WParam as a 32-bit value and is turned back into a handle before it
      // is freed.
      if (m.Msg == WM_TWAIN_IMAGE && m.WParam != 0) GlobalFree(HandleFromValue<HGLOBAL>(static_cast<std::uint32_t>(m.WParam)));
    }
  }
  // A memory acquisition asking for `compression`, its pages taken as their files' bytes or
  // (takesBytes false) as DIBs.
  void Acquire(TPctCompression compression, bool takesBytes) {
    // All three settings have to be in place before DCAcquire, which negotiates the compression
    // from them.
    engine->FXferMech = xfMemory;
    engine->FCompression = compression;
    engine->FCompressedPagesTaken = takesBytes;
    engine->DCAcquire(false, window.Handle());
    // State 5 means the source is enabled and may announce a page. A failed ASSERT leaves only
    // this helper, so the test itself runs on.
    ASSERT_EQ(fake.TwainState(), 5);
  }
  void Transfer() {
    // The event waits in the fake until the engine passes it a window message. ProcessDCMessage
    // below does that, sees the source's event and carries out the transfer before it returns, so
    // tests can check the results at once.
    fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
    MSG msg{};
    msg.message = 0x0200;
    engine->ProcessDCMessage(msg, kParentWnd);
  }
  // Reads the block under a lock and copies the picture out, so the result stays valid after the
  // block is freed.
  static DecodedDib Decode(const Message& image) {
    const TGlobalLock lock(HandleFromValue<HGLOBAL>(static_cast<std::uint32_t>(image.WParam)));
    const auto dib = DecodeDib(std::as_bytes(lock.Bytes()));
    // EXPECT, because ASSERT cannot be used in a function that returns a value. On failure the
    // caller gets an empty DIB and carries on.
    EXPECT_TRUE(dib.has_value());
    return dib.value_or(DecodedDib{});
  }
  // Keeps only the messages about ICAP_COMPRESSION, so that the other settings of an acquisition
  // can change without breaking these tests.
  std::vector<std::string> CompressionSets() const {
    std::vector<std::string> sets;
    for (const std::string& text : fake.SourceTexts()) {
      if (text.find("ICAP_COMPRESSION") != std::string::npos) sets.push_back(text);
    }
    return sets;
  }

  // Stands for the owner: its handle goes to DCAcquire, and it records what the engine sends
  // there.
  NotifyWindow window;
};

// ---- Negotiation ---------------------------------------------------------------------------

TEST_F(CompressedTransferTest, TheCompressionIsAskedForWithTheMemoryTransferAndOnlyThen) {
  struct AskCase {
    std::string name;
    TPctTransfer mechanism;
    TPctCompression compression;
    // An empty list means that the source must not be asked about compression at all.
    std::vector<std::string> sent;
    // What the engine reports after negotiation. It can differ from the request, as in the native
    // and file rows, which ask for a compression and get cpNone.
    TPctCompression used;
  };
  // Asking for cpNone and leaving the choice to the source are different: the first sends a 0, the
  // second sends nothing. Both report cpNone.
  const AskCase cases[] = {
      {"jpeg", xfMemory, cpJpeg, {"CONTROL/CAPABILITY/SET S ICAP_COMPRESSION=6 (UINT16)"}, cpJpeg},
      {"group4", xfMemory, cpGroup4, {"CONTROL/CAPABILITY/SET S ICAP_COMPRESSION=5 (UINT16)"}, cpGroup4},
      {"none", xfMemory, cpNone, {"CONTROL/CAPABILITY/SET S ICAP_COMPRESSION=0 (UINT16)"}, cpNone},
      {"the source's own", xfMemory, cpDefault, {}, cpNone},
      {"native", xfNative, cpJpeg, {}, cpNone},
      {"file", xfFile, cpGroup4, {}, cpNone},
  };
  fake.OfferTransfers();
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, CompressionSets() would also return what earlier rounds sent.
    fake.ClearLog();
    engine->FXferMech = c.mechanism;
    engine->FCompression = c.compression;
    engine->FCompressedPagesTaken = true;
    // Needed by the file row only. The path is never written, because no round goes on to transfer
    // a page.
    engine->FTransferOptions.FileName = "/nonexistent/page%d.bmp";
    // Called directly, since Acquire() would force the memory mechanism that this table varies.
    engine->DCAcquire(false, window.Handle());
    EXPECT_EQ(CompressionSets(), c.sent);
    EXPECT_EQ(engine->CompressionUsed(), c.used);
    // Closes the acquisition so that the next round negotiates afresh.
    engine->DCTerminate();
  }
  boxes.ExpectNone();
}

// Refusal must not cost the user the scan: the engine falls back to cpNone, reports that through
// CompressionUsed() and takes the page as a plain one.
TEST_F(CompressedTransferTest, ASourceThatRefusesScansUncompressedAndSaysSo) {
  fake.OfferTransfers();
  // Only the set of ICAP_COMPRESSION fails; the acquisition's other messages go through as usual.
  fake.On(DG_CONTROL, DAT_CAPABILITY, MSG_SET).ForCap(ICAP_COMPRESSION).Return(TWRC_FAILURE);
  const TDCImageInfo info = PageInfo(TWPT_GRAY, 8, 4, 3);
  std::vector<std::uint8_t> rows(12);
  // Twelve different values, the largest 11 * 20 = 220, so none wraps in a byte. The last one
  // belongs to column 3 of row 2, which is the pixel checked further down.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 20);
  fake.QueueMemoryPage(FakeMemoryPage::Striped(info, rows, 2));
  Acquire(cpJpeg, true);
  // The fallback is already visible before a page arrives, so an owner can learn of it in time.
  EXPECT_EQ(engine->CompressionUsed(), cpNone);
  boxes.ExpectNone();  // not an error the user must see
  Transfer();
  // The page comes as any uncompressed page does.
  ASSERT_EQ(window.Messages().size(), 1u) << fake.Dump();
  ASSERT_EQ(window.Messages()[0].Msg, WM_TWAIN_IMAGE);
  EXPECT_EQ(Decode(window.Messages()[0]).Value(3, 2), 220u);
  EXPECT_TRUE(window.CompressedPages().empty());
  EXPECT_EQ(engine->CompressionUsed(), cpNone);
}

TEST_F(CompressedTransferTest, AnOwnerThatTakesDibsAsksOnlyForWhatThisBuildDecodes) {
  fake.OfferTransfers();
  Acquire(cpGroup4, false);
  // The expectation follows the build: with a Group 4 decoder the request goes out as 5, without
  // one as 0. An owner that wants DIBs could do nothing with a page that cannot be decoded.
  const std::string sent = CompressedPageDecodable(cpGroup4) ? "5" : "0";
  EXPECT_EQ(CompressionSets(), std::vector<std::string>{"CONTROL/CAPABILITY/SET S ICAP_COMPRESSION=" + sent + " (UINT16)"});
  EXPECT_EQ(engine->CompressionUsed(), CompressedPageDecodable(cpGroup4) ? cpGroup4 : cpNone);
}

// ---- Pages delivered as their files' bytes ---------------------------------------------------

TEST_F(CompressedTransferTest, AJpegPageArrivesAsTheStreamTheSourceSent) {
  const TDCImageInfo info = CompressedInfo(TWPT_RGB, 24, 40, 30, TWCP_JPEG);
  const std::vector<std::uint8_t> stream = JpegShaped(1000);
  // 1000 bytes in runs of 64 make 15 full runs (960 bytes) and one of 40, the 16 strips counted
  // below.
  fake.QueueMemoryPage(FakeMemoryPage::Compressed(info, stream, 64));  // the last run shorter
  Acquire(cpJpeg, true);
  Transfer();
  ASSERT_EQ(window.Messages().size(), 1u) << fake.Dump();
  EXPECT_EQ(window.Messages()[0].Msg, WM_TWAIN_COMPRESSED);
  ASSERT_EQ(window.CompressedPages().size(), 1u);
  const auto& page = window.CompressedPages()[0];
  EXPECT_EQ(page.Header.PageNumber, 1u);
  EXPECT_EQ(page.Header.Compression, cpJpeg);
  // The unary plus makes a temporary copy, so that EXPECT_EQ does not bind a reference to the
  // field itself.
  EXPECT_EQ(+page.Info.ImageWidth, 40);
  // The strips are joined with nothing added, dropped or recoded; a JPEG stream already is a
  // complete file.
  EXPECT_EQ(page.Bytes, stream);
  // Each run went through OnStrip as it came, and the progress counted its bytes.
  EXPECT_EQ(window.Strips().size(), 16u);
  ASSERT_FALSE(window.Progress().empty());
  EXPECT_EQ(window.Progress().back().Done, 1000);
  EXPECT_EQ(window.Progress().back().Total, 1000);
  EXPECT_TRUE(window.Progress().back().Finished);
  EXPECT_EQ(engine->PagesTransferred(), 1);
  // After its last page the engine has closed the source and the manager by itself, without a call
  // to DCTerminate.
  EXPECT_EQ(fake.TwainState(), 2);
}

// Reads a little-endian TIFF's first directory: tag -> its value (or its offset).
std::map<std::uint16_t, std::uint32_t> TiffTags(const std::vector<std::uint8_t>& tiff) {
  // Uses at(), so an offset outside the file throws instead of reading past the end.
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(tiff.at(at) | tiff.at(at + 1) << 8); };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::map<std::uint16_t, std::uint32_t> tags;
  EXPECT_EQ(u32(0), 0x002A4949u);  // "II*\0"
  const std::size_t directory = u32(4);
  for (std::uint32_t i = 0; i < u16(directory); ++i) {
    // A directory is a 2-byte count followed by 12-byte entries: entry 0 starts at directory + 2,
    // entry 1 at directory + 14.
    const std::size_t entry = directory + 2 + 12 * i;
    // Type 3 is a 16-bit value, which fills only the first half of the 4-byte value field, so just
    // that half is read. For other types the whole field is taken, and for rationals it is an
    // offset into the file.
    tags[static_cast<std::uint16_t>(u16(entry))] = u16(entry + 2) == 3 ? u16(entry + 8) : u32(entry + 8);
  }
  return tags;
}

// Group 4 data alone does not say how wide the page is or which value is black, so the page
// arrives with a TIFF directory around it that does. The data itself must come through unchanged.
TEST_F(CompressedTransferTest, AGroup4PageArrivesAsATiffAroundTheSourcesData) {
  struct FlavourCase {
    TW_UINT16 flavour;
    std::uint32_t photometric;
  };
  // In TIFF, photometric 1 means that 0 is black and 0 means that 0 is white, which matches
  // chocolate and vanilla in this order.
  for (const FlavourCase c : {FlavourCase{TWPF_CHOCOLATE, 1}, FlavourCase{TWPF_VANILLA, 0}}) {
    SCOPED_TRACE(c.flavour);
    // The flavour is a capability of the source and not part of the image info, so it has to be
    // scripted separately for each round.
    fake.SetCapability(ICAP_PIXELFLAVOR, FakeContainer::OneValue(TWTY_UINT16, c.flavour));
    TDCImageInfo info = CompressedInfo(TWPT_BW, 1, 1700, 2200, TWCP_GROUP4);
    info.XResolution = {200, 0};
    info.YResolution = {100, 32768};  // 100.5 dpi
    // 301 bytes in runs of 100 leave a last run of a single byte. The content is no real Group 4
    // data, which does not matter because nothing decodes it here.
    std::vector<std::uint8_t> data(301);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    fake.QueueMemoryPage(FakeMemoryPage::Compressed(info, data, 100));
    fake.OfferTransfers();
    Acquire(cpGroup4, true);
    Transfer();
    ASSERT_EQ(window.CompressedPages().size(), 1u) << fake.Dump();
    const std::vector<std::uint8_t>& tiff = window.CompressedPages()[0].Bytes;
    EXPECT_EQ(window.CompressedPages()[0].Header.Compression, cpGroup4);
    std::map<std::uint16_t, std::uint32_t> tags = TiffTags(tiff);
    EXPECT_EQ(tags[256], 1700u);
    EXPECT_EQ(tags[257], 2200u);
    EXPECT_EQ(tags[258], 1u);
    EXPECT_EQ(tags[259], 4u);  // CCITT T.6
    EXPECT_EQ(tags[262], c.photometric);
    // Rows per strip equal the height, so the whole page is one strip. Its byte count in tag 279
    // is the exact length of the source's data, with no padding.
    EXPECT_EQ(tags[278], 2200u);
    EXPECT_EQ(tags[279], 301u);
    // The source's data, byte for byte, where the directory says.
    ASSERT_LE(tags[273] + 301, tiff.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), tiff.begin() + tags[273]));
    // A TIFF rational is two 32-bit numbers, numerator and denominator, at the offset the tag
    // gives. Comparing the quotient leaves the writer free in its choice of terms: 201/2 and
    // 1005/10 both pass as 100.5.
    const auto rational = [&](std::uint32_t at) {
      const auto u32 = [&](std::size_t i) { return std::uint32_t{tiff[i]} | tiff[i + 1] << 8 | tiff[i + 2] << 16 | std::uint32_t{tiff[i + 3]} << 24; };
      return static_cast<double>(u32(at)) / u32(at + 4);
    };
    EXPECT_DOUBLE_EQ(rational(tags[282]), 200.0);
    EXPECT_DOUBLE_EQ(rational(tags[283]), 100.5);
    EXPECT_EQ(tags[296], 2u);  // inches
    engine->DCTerminate();
    // Frees any DIBs while the messages still hold their handles. The lists are then emptied, so
    // that the second flavour again finds exactly one page and no handle is freed twice.
    TearDown();
    const_cast<std::vector<NotifyWindow::CompressedPage>&>(window.CompressedPages()).clear();
    const_cast<std::vector<Message>&>(window.Messages()).clear();
  }
}

// ---- Lying compressed sources --------------------------------------------------------------

struct CompressedLie {
  std::string name;
  TW_UINT16 compression;
  // True lets the page go to the owner undecoded; false sends it through the decoder, which only
  // the case with broken JPEG content needs.
  bool takesBytes;
  // Changes a well-formed page in one respect, so the failure can be put down to that change.
  std::function<void(FakeMemoryPage&)> lie;
};

class LyingCompressedSourceTest : public CompressedTransferTest, public ::testing::WithParamInterface<CompressedLie> {};

// Each lie must have the same outcome: one failure message, no part of the page delivered, and the
// following page received normally.
TEST_P(LyingCompressedSourceTest, EndsThePageAsAFailedTransferAndTheNextPageWorks) {
  const CompressedLie& c = GetParam();
#if defined(_WIN32)
  // An owner of DIBs is not given a compression the build cannot decode, so without a decoder this
  // case has nothing to test.
  if (!c.takesBytes && !CompressedPageDecodable(DeliveredCompression(c.compression))) GTEST_SKIP() << "no decoder";
#else
  // Taken before a page is queued, as the base for the count at the end.
  const std::size_t blocksBefore = Win32::LiveGlobalBlocks();
#endif
  const TDCImageInfo info = c.compression == TWCP_JPEG ? CompressedInfo(TWPT_GRAY, 8, 5, 6, TWCP_JPEG)
                                                        : CompressedInfo(TWPT_BW, 1, 5, 6, TWCP_GROUP4);
  // 200 bytes in runs of 64 make four strips (64, 64, 64 and 8), so the lies can count on strips 1
  // and 2 being there. The Group 4 cases use the same bytes, since none of them gets as far as
  // decoding.
  FakeMemoryPage lying = FakeMemoryPage::Compressed(info, JpegShaped(200), 64);
  // Limits the buffer to 64 bytes, which makes a claim of 65 written bytes one too many.
  lying.Setup = {16, 64, 64};
  // Applied after the setup, because a lie may replace the setup too.
  c.lie(lying);
  fake.QueueMemoryPage(lying);
  // The next page: uncompressed, as a source sends after a page it could not code.
  const TDCImageInfo plain = PageInfo(TWPT_GRAY, 8, 5, 6);
  fake.QueueMemoryPage(FakeMemoryPage::Striped(plain, std::vector<std::uint8_t>(30, 77), 2));
  fake.OfferTransfers();
  Acquire(DeliveredCompression(c.compression), c.takesBytes);
  Transfer();

  ASSERT_EQ(window.Messages().size(), 2u) << fake.Dump();
  // The order counts: the failure is reported for the first page before the second one arrives.
  EXPECT_EQ(window.Messages()[0], kFailure);
  ASSERT_EQ(window.Messages()[1].Msg, WM_TWAIN_IMAGE);
  EXPECT_EQ(Decode(window.Messages()[1]).Value(4, 5), 77u);
  EXPECT_TRUE(window.CompressedPages().empty());
  // The failed page is not counted.
  EXPECT_EQ(engine->PagesTransferred(), 1);
  EXPECT_EQ(engine->CompressionUsed(), cpNone);  // the last page's
  // One for each page. A failed page must be ended as well, or the source would not move on to the
  // next.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER), 2);
  EXPECT_EQ(fake.TwainState(), 2);
  boxes.ExpectNone();
#if !defined(_WIN32)
  // The good page's DIB is freed and the window destroyed first; otherwise the blocks they hold
  // would be counted as left behind.
  TearDown();
  window.Destroy();
  EXPECT_EQ(Win32::LiveGlobalBlocks(), blocksBefore) << "a block of the failed page was left behind";
#endif
}

// The rows cover byte counts beyond the buffer, runs without data, a page that grows too large,
// content or info that does not fit the compression, and a failed run. AJpegThatDoesNotDecode
// changes nothing: JpegShaped() has only the markers of a JPEG, so the decoder itself has to
// reject it.
INSTANTIATE_TEST_SUITE_P(
    Lies, LyingCompressedSourceTest,
    ::testing::Values(
        CompressedLie{"MoreBytesThanTheBuffer", TWCP_JPEG, true,
                      [](FakeMemoryPage& p) { p.Strips[1].Header.BytesWritten = 65; }},
        CompressedLie{"AHugeByteCount", TWCP_GROUP4, true,
                      [](FakeMemoryPage& p) { p.Strips[0].Header.BytesWritten = 0xFFFFFFFF; }},
        CompressedLie{"XferDoneWithNoData", TWCP_JPEG, true,
                      [](FakeMemoryPage& p) {
                        p.Strips.resize(1);
                        p.Strips[0].Bytes.clear();
                        p.Strips[0].Header.BytesWritten = 0;
                        // Marks the only run as the last one, so the page ends in a regular way
                        // but holds no bytes.
                        p.Strips[0].Code = TWRC_XFERDONE;
                      }},
        CompressedLie{"EndlessEmptyRuns", TWCP_GROUP4, true,
                      [](FakeMemoryPage& p) {
                        FakeStrip empty = p.Strips[0];
                        empty.Bytes.clear();
                        empty.Header.BytesWritten = 0;
                        // 200 successful runs without a byte. The engine has to give up on such a
                        // page instead of asking for more for as long as the source answers.
                        p.Strips.assign(200, empty);
                      }},
        CompressedLie{"APageLargerThanAnyOfItsSize", TWCP_JPEG, true,
                      [](FakeMemoryPage& p) {
                        // 30 pixels' bytes: twice that and a megabyte is the most a page holds.
                        p.Setup = {16, 1 << 20, 1 << 20};
                        // The limit is 2 * 30 + 1048576 = 1048636 bytes. The first run of 1048576
                        // still fits, and the second takes the page to 2097152. The buffer was
                        // enlarged above so that each run is valid by itself and only the total is
                        // wrong.
                        FakeStrip run = p.Strips[0];
                        run.Bytes.assign(1 << 20, 0x11);
                        run.Header.BytesWritten = 1 << 20;
                        run.Code = TWRC_SUCCESS;
                        p.Strips.assign(2, run);
                        p.Strips.back().Code = TWRC_XFERDONE;
                      }},
        CompressedLie{"NoJpegStream", TWCP_JPEG, true, [](FakeMemoryPage& p) { p.Strips[0].Bytes[1] = 0xD9; }},
        CompressedLie{"AnotherCompressionMidPage", TWCP_JPEG, true,
                      [](FakeMemoryPage& p) { p.Strips[2].Header.Compression = TWCP_GROUP4; }},
        CompressedLie{"Group4OfUnknownHeight", TWCP_GROUP4, true, [](FakeMemoryPage& p) { p.Info.ImageLength = -1; }},
        CompressedLie{"Group4OfAGreyPage", TWCP_GROUP4, true,
                      [](FakeMemoryPage& p) {
                        p.Info.PixelType = TWPT_GRAY;
                        p.Info.BitsPerPixel = 8;
                      }},
        CompressedLie{"ACompressionNobodyReads", TWCP_JPEG, true,
                      [](FakeMemoryPage& p) {
                        p.Info.Compression = TWCP_PACKBITS;
                        // The strips are changed together with the info, so that the page agrees
                        // with itself and fails for its compression, not for a change in mid-page.
                        for (FakeStrip& s : p.Strips) s.Header.Compression = TWCP_PACKBITS;
                      }},
        CompressedLie{"AJpegThatDoesNotDecode", TWCP_JPEG, false, [](FakeMemoryPage&) {}},
        CompressedLie{"AFailedRun", TWCP_JPEG, true, [](FakeMemoryPage& p) { p.Strips[1].Code = TWRC_FAILURE; }}),
    [](const ::testing::TestParamInfo<CompressedLie>& info) { return info.param.name; });

// ---- Pages decoded for an owner that takes DIBs ---------------------------------------------
#if !defined(_WIN32)

// A page of `kind` with smooth content (JPEG's home ground) or, for black and white, a pattern
// with runs of every length.
Images::RasterImage TestImage(TW_UINT16 pixelType, int width, int height) {
  Images::RasterImage image;
  image.width = width;
  image.height = height;
  if (pixelType == TWPT_RGB) {
    image.kind = Images::RasterImage::Kind::Rgb;
  } else {
    image.kind = Images::RasterImage::Kind::Indexed;
    image.bitsPerSample = pixelType == TWPT_BW ? 1 : 8;
    const int entries = 1 << image.bitsPerSample;
    for (int i = 0; i < entries; ++i) {
      // An even ramp from black to white: two entries give 0 and 255, and 256 entries give each
      // index its own level, so an index in a grey page is also its grey value.
      const auto level = static_cast<std::uint32_t>(i * 255 / (entries - 1));
      image.palette.push_back(level << 16 | level << 8 | level);
    }
  }
  // RowBytes() depends on the kind, depth and width, so these are set first. The zero fill is
  // needed because the black and white branch only sets bits.
  image.pixels.assign(image.RowBytes() * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.pixels.data() + image.RowBytes() * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      if (pixelType == TWPT_BW) {
        // Runs growing along the row, shifted row by row; a border of black.
        const bool black = x == 0 || y == 0 || ((x + y * 3) / (1 + y % 7)) % 2 == 0;
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. SampleOf() reads the
        // bits in the same order.
        if (black) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      } else if (pixelType == TWPT_RGB) {
        // Red and green run from 0 to 255 across the width and height, so both must be at least 2
        // to avoid a division by zero. Blue changes slowly around 128, which keeps the page smooth
        // enough for the JPEG error limit.
        row[3 * x] = static_cast<std::uint8_t>(x * 255 / (width - 1));
        row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
        row[3 * x + 2] = static_cast<std::uint8_t>(128 + (x - y) / 4);
      } else {
        row[x] = static_cast<std::uint8_t>((x + y) * 255 / (width + height - 2));
      }
    }
  }
  return image;
}

// The sample of (x, y) as TWAIN would have sent it uncompressed: index, grey, or 0x00RRGGBB.
std::uint32_t SampleOf(const Images::RasterImage& image, int x, int y) {
  const std::uint8_t* row = image.pixels.data() + image.RowBytes() * static_cast<std::size_t>(y);
  if (image.kind == Images::RasterImage::Kind::Rgb) {
    // Packed in the same order as DecodedDib::Value gives a colour, so the two can be compared
    // channel by channel.
    return std::uint32_t{row[3 * x]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2];
  }
  if (image.bitsPerSample == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
  return row[x];
}

struct CodedCase {
  std::string name;
  TW_UINT16 pixelType;
  int width;
  int height;
  // Bytes in one run, not rows: coded data is cut wherever the count falls.
  std::size_t perStrip;
};

class CodedPageTest : public CompressedTransferTest, public ::testing::WithParamInterface<CodedCase> {
 protected:
  // The pixel type alone decides the coding: black and white pages go as Group 4, grey and colour
  // ones as JPEG. Encoder, image info and expectations all ask here, so they cannot disagree.
  bool Group4() const { return GetParam().pixelType == TWPT_BW; }
  std::vector<std::uint8_t> Code(const Images::RasterImage& image) const {
    return Group4() ? Images::EncodeFaxG4(image) : Images::EncodeJpeg(image, 90);
  }
  TDCImageInfo Info() const {
    const CodedCase& c = GetParam();
    const int bits = c.pixelType == TWPT_BW ? 1 : c.pixelType == TWPT_RGB ? 24 : 8;
    return CompressedInfo(c.pixelType, bits, c.width, c.height, Group4() ? TWCP_GROUP4 : TWCP_JPEG);
  }
  // JPEG is lossy: on these smooth pages at quality 90 no sample may be further than this from
  // the uncompressed scan's. Group 4 is lossless: every sample equal.
  static constexpr int kMostJpegError = 6;
  // Group 4 pages stop at the first sample that differs and name its place. JPEG pages are read to
  // the end, and only the largest error is judged.
  void ExpectCloseTo(const DecodedDib& dib, const Images::RasterImage& image) const {
    ASSERT_EQ(dib.width, image.width);
    ASSERT_EQ(dib.Rows(), image.height);
    int worst = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const std::uint32_t want = SampleOf(image, x, y), got = dib.Value(x, y);
        if (Group4()) {
          ASSERT_EQ(got, want) << x << "," << y;
          continue;
        }
        // Compares each byte separately. For grey samples the upper two bytes are 0 on both sides
        // and add nothing.
        for (int shift = 0; shift < 24; shift += 8) {
          worst = std::max(worst, std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)));
        }
      }
    }
    EXPECT_LE(worst, kMostJpegError);
  }
};

TEST_P(CodedPageTest, DecodesIntoTheDibTheUncompressedScanGives) {
  const CodedCase& c = GetParam();
  const Images::RasterImage image = TestImage(c.pixelType, c.width, c.height);
  const std::vector<std::uint8_t> coded = Code(image);
  ASSERT_FALSE(coded.empty());
  fake.QueueMemoryPage(FakeMemoryPage::Compressed(Info(), coded, c.perStrip));
  fake.OfferTransfers();
  Acquire(Group4() ? cpGroup4 : cpJpeg, false);
  Transfer();
  ASSERT_EQ(window.Messages().size(), 1u) << fake.Dump();
  ASSERT_EQ(window.Messages()[0].Msg, WM_TWAIN_IMAGE);
  const DecodedDib dib = Decode(window.Messages()[0]);
  EXPECT_EQ(dib.bitCount, c.pixelType == TWPT_BW ? 1 : c.pixelType == TWPT_RGB ? 24 : 8);
  ExpectCloseTo(dib, image);
  if (c.pixelType != TWPT_RGB) {
    // The ramp from black at 0, as an uncompressed page's DIB has it (chocolate).
    EXPECT_EQ(dib.table.front(), 0u);
    EXPECT_EQ(dib.table.back(), 0xFFFFFFu);
  }
  // 100 / 0.0254 = 3937 pixels per metre; the resolution is the one PageInfo() sets.
  EXPECT_EQ(dib.xPelsPerMeter, 3937);  // 100 dpi
  EXPECT_TRUE(window.CompressedPages().empty());
}

// Checks the delivered bytes as an owner would use them: decoded through DecodeCompressedPage, and
// for Group 4 also opened by libtiff, a reader that shares no code with the writer under test.
TEST_P(CodedPageTest, TheDeliveredFileDecodesTheSame) {
  const CodedCase& c = GetParam();
  const Images::RasterImage image = TestImage(c.pixelType, c.width, c.height);
  const std::vector<std::uint8_t> coded = Code(image);
  fake.QueueMemoryPage(FakeMemoryPage::Compressed(Info(), coded, c.perStrip));
  fake.OfferTransfers();
  Acquire(Group4() ? cpGroup4 : cpJpeg, true);
  Transfer();
  ASSERT_EQ(window.CompressedPages().size(), 1u) << fake.Dump();
  const std::vector<std::uint8_t>& file = window.CompressedPages()[0].Bytes;
  if (!Group4()) {
    EXPECT_EQ(file, coded);  // the JPEG stream as it came
  }
  const HGLOBAL dib = DecodeCompressedPage(Group4() ? cpGroup4 : cpJpeg, file, Info(), std::uint64_t{1} << 30);
  // The block belongs to the caller, who frees it once the picture has been compared.
  ASSERT_NE(dib, HGLOBAL{});
  {
    // The inner scope ends the lock before GlobalFree is called on the same block.
    const TGlobalLock lock(dib);
    const auto decoded = DecodeDib(std::as_bytes(lock.Bytes()));
    ASSERT_TRUE(decoded.has_value());
    ExpectCloseTo(*decoded, image);
  }
  GlobalFree(dib);
  if (Group4()) {
    // libtiff reads the file as the TIFF it is: the size and the pixels' meaning.
    struct Memory {
      const std::vector<std::uint8_t>* bytes;
      // The read position, which the read and seek callbacks share; each read moves it on.
      toff_t at = 0;
    } memory{&file};
    // The "m" in the mode turns off memory mapping, so libtiff gets everything through the read
    // and seek callbacks and the mapping ones can be empty.
    TIFF* tiff = TIFFClientOpen(
        "page", "rm", &memory,
        [](thandle_t h, tdata_t out, tsize_t size) -> tsize_t {
          auto* m = static_cast<Memory*>(h);
          // Limits a read to what is left. A position beyond the end gives 0 bytes and not a
          // wrapped, huge count.
          const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m->bytes->size() - std::min<std::size_t>(m->at, m->bytes->size()));
          std::memcpy(out, m->bytes->data() + m->at, n);
          m->at += n;
          return static_cast<tsize_t>(n);
        },
        [](thandle_t, tdata_t, tsize_t) -> tsize_t { return 0; },
        [](thandle_t h, toff_t offset, int whence) -> toff_t {
          auto* m = static_cast<Memory*>(h);
          // SEEK_SET falls to the last branch, with base 0.
          m->at = (whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes->size() : 0) + offset;
          return m->at;
        },
        [](thandle_t) { return 0; }, [](thandle_t h) -> toff_t { return static_cast<Memory*>(h)->bytes->size(); },
        [](thandle_t, tdata_t*, toff_t*) { return 0; }, [](thandle_t, tdata_t, toff_t) {});
    ASSERT_NE(tiff, nullptr);
    std::uint32_t width = 0, height = 0;
    // Starts with a value that cannot pass the check below, so a file without the tag fails.
    std::uint16_t photometric = 99;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFClose(tiff);
    EXPECT_EQ(width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(height, static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);  // the default flavour: 0 is black
  }
}

// A width of 203 leaves unused bits in each row's last byte (26 bytes hold 208), and 67 grey bytes
// need padding to 68 in a DIB row. The run lengths cut the coded data at odd places, except in
// Group4OneRun, whose 65536 bytes leave room for the page in a single run.
INSTANTIATE_TEST_SUITE_P(Pages, CodedPageTest,
                         ::testing::Values(CodedCase{"Group4OddWidth", TWPT_BW, 203, 61, 97},
                                           CodedCase{"Group4OneRun", TWPT_BW, 1728, 40, 1 << 16},
                                           CodedCase{"JpegGrey", TWPT_GRAY, 67, 45, 101},
                                           CodedCase{"JpegColour", TWPT_RGB, 80, 33, 1000}),
                         [](const ::testing::TestParamInfo<CodedCase>& info) { return info.param.name; });

#endif

}  // namespace
}  // namespace Pictavo::Test
