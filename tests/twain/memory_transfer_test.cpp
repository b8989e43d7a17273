// Memory and file transfers: the mechanism negotiated, every strip held against the image
// before it is copied, the page put together as the native transfer would have delivered it,
// and the progress reported on the way.
#include <algorithm>
#include <fstream>
#include <string>

#include "protocol/global_memory.h"
#include "protocol/twain_messages.h"
#include "tests/support/dib_decoder.h"
#include "tests/twain/engine_fixture.h"
#if !defined(_WIN32)
#include "tests/support/scratch_directory.h"
#endif

namespace Pictavo::Test {
namespace {

using Message = NotifyWindow::Message;
using ::testing::HasSubstr;
// Both notices carry no image handle, so the tests compare whole messages with them, zero
// parameters included.
const Message kFailure{WM_TWAIN_FAILURE, 0, 0};
const Message kCancel{WM_TWAIN_CANCEL, 0, 0};

// Rows whose every sample differs from its neighbours', so that a row or a tile put in the
// wrong place shows.
std::vector<std::uint8_t> PatternRows(const TDCImageInfo& info) {
  // The rows lie one after another with no padding between them, top row first; Sample() reads
  // them back with the same RowBytes() stride.
  std::vector<std::uint8_t> rows(RowBytes(info) * static_cast<std::size_t>(info.ImageLength));
  // 37 is odd, so the byte values (11, 48, 85, ...) repeat only after 256 bytes, and bytes that
  // follow one another always differ.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // The bits beyond the last pixel of each row are the DIB's padding: zero.
  const auto rest = static_cast<unsigned>(info.ImageWidth * info.BitsPerPixel % 8);
  // A row of 13 one-bit pixels has rest = 5, and 0xFF00 >> 5 cut to a byte is 0xF8: the five pixel
  // bits stay and the three behind them are cleared. With rest = 0 the last byte is full and must
  // not be touched.
  if (rest != 0) {
    for (std::size_t y = 0; y < static_cast<std::size_t>(info.ImageLength); ++y) {
      rows[(y + 1) * RowBytes(info) - 1] &= static_cast<std::uint8_t>(0xFF00u >> rest);
    }
  }
  return rows;
}

// The sample of pixel (x, y) of rows as TWAIN sends them: an index or a grey level, or
// 0x00RRGGBB for 24 bits.
std::uint32_t Sample(const std::vector<std::uint8_t>& rows, const TDCImageInfo& info, int x, int y) {
  const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * RowBytes(info);
  const int bits = info.BitsPerPixel;
  // Red comes first in the row, so its byte lands in bits 16 to 23 and blue in the lowest eight.
  if (bits == 24) return (std::uint32_t{row[x * 3]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2];
  const int bit = x * bits;
  // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 0 shifts by 4 and x =
  // 1 by 0; at 1 bit, x = 10 reads byte 1 shifted by 5. At 8 bits the shift is 0 and the mask
  // 0xFF.
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Runs one acquisition in two steps. Acquire() negotiates and enables the source, Transfer() lets
// it announce its pages, and the tests then read what reached the window. Pages have to be queued
// on the fake before Transfer().
class MemoryTransferTest : public EngineTest {
 protected:
  void SetUp() override { fake.AddSource("Flatbed"); }
  // The handle in an image message belongs to whoever receives it, here the test, so each one is
  // freed. Some tests call this themselves to release their images early.
  void TearDown() override {
    for (const Message& m : window.Messages()) {
      if (m.Msg == WM_TWAIN_IMAGE && m.WParam != 0) GlobalFree(HandleFromValue<HGLOBAL>(static_cast<std::uint32_t>(m.WParam)));
    }
  }
  // Starts an acquisition without the source's dialog, so that the mechanism is negotiated.
  void Acquire(TPctTransfer mechanism = xfMemory) {
    // The mechanism has to be stored before DCAcquire(), which does the negotiating.
    engine->FXferMech = mechanism;
    engine->DCAcquire(false, window.Handle());
    // State 5 is an enabled source that has no page ready yet. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(fake.TwainState(), 5);
    // Clearing the log here means that later counts and texts cover the transfer alone. A test
    // that wants to see the negotiation must call DCAcquire() itself.
    fake.ClearLog();
  }
  // The window message is only a carrier: the fake answers it with the queued MSG_XFERREADY, and
  // the engine transfers from inside ProcessDCMessage(). One call fetches all queued pages, which
  // is why tests with two or three pages call this once.
  void Transfer() {
    fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
    MSG msg{};
    msg.message = 0x0200;
    engine->ProcessDCMessage(msg, kParentWnd);
  }
  std::vector<Message> Images() const {
    std::vector<Message> images;
    for (const Message& m : window.Messages()) {
      if (m.Msg == WM_TWAIN_IMAGE) images.push_back(m);
    }
    return images;
  }
  static DecodedDib Decode(const Message& image) {
    // The lock has to last until DecodeDib() has gone through the bytes.
    const TGlobalLock lock(HandleFromValue<HGLOBAL>(static_cast<std::uint32_t>(image.WParam)));
    const auto dib = DecodeDib(std::as_bytes(lock.Bytes()));
    EXPECT_TRUE(dib.has_value());
    // EXPECT_TRUE does not stop the test, so an undecodable image yields an empty DecodedDib and
    // the caller's own checks go on to fail instead of reading an empty optional.
    return dib.value_or(DecodedDib{});
  }

  NotifyWindow window;
};

// ---- The page, put together --------------------------------------------------------------

struct PageCase {
  std::string name;
  TW_UINT16 pixelType;
  int bits;
  int width;
  int height;
  std::uint32_t rowsPerStrip;  // strips of this many rows...
  std::uint32_t bytesPerRow;   // ...each row padded to this (0: none)...
  bool bottomFirst;            // ...sent from the bottom strip up;
  std::uint32_t tileColumns;   // or tiles of tileColumns x rowsPerStrip (0: strips)
};

class MemoryPageTest : public MemoryTransferTest, public ::testing::WithParamInterface<PageCase> {};

// Sends the pattern through the strips or tiles of the case and compares the assembled DIB with
// the rows it was cut from, pixel by pixel. The expected values come from those rows and never
// from the strips, so a strip placed wrongly cannot agree with itself.
TEST_P(MemoryPageTest, GivesTheDibANativeTransferWouldHaveGiven) {
  const PageCase& c = GetParam();
  const TDCImageInfo info = PageInfo(c.pixelType, c.bits, c.width, c.height);
  const std::vector<std::uint8_t> rows = PatternRows(info);
  // For tiles, rowsPerStrip is the height of a tile, while bytesPerRow and bottomFirst play no
  // part.
  FakeMemoryPage page = c.tileColumns != 0 ? FakeMemoryPage::Tiled(info, rows, c.tileColumns, c.rowsPerStrip)
                                           : FakeMemoryPage::Striped(info, rows, c.rowsPerStrip, c.bytesPerRow, c.bottomFirst);
  page.Palette.NumColors = 256;
  // Red is the index, green a constant 7 and blue 255 minus the index, so swapped channels show.
  // Every case gets this palette, though only the palette case may use it.
  for (int i = 0; i < 256; ++i) page.Palette.Colors[i] = {static_cast<TW_UINT8>(i), static_cast<TW_UINT8>(i), 7, static_cast<TW_UINT8>(255 - i)};
  const std::size_t strips = page.Strips.size();
  fake.QueueMemoryPage(page);
  Acquire();
  Transfer();

  // Exactly one message is allowed, so a failure or a second image beside the right one fails here
  // too.
  ASSERT_THAT(window.Messages(), ElementsAre(::testing::Field(&Message::Msg, WM_TWAIN_IMAGE))) << fake.Dump();
  const DecodedDib dib = Decode(window.Messages()[0]);
  EXPECT_EQ(dib.width, c.width);
  EXPECT_EQ(dib.height, c.height);  // bottom-up, as native pages are
  EXPECT_EQ(dib.bitCount, c.bits);
  // DIB rows are filled up to four bytes: 13 one-bit pixels take two bytes and leave two of
  // padding. What a source puts behind its own rows must not end up there.
  EXPECT_TRUE(dib.paddingZero);
  // 100 dots per inch divided by 0.0254 metres per inch is 3937 dots per metre.
  EXPECT_EQ(dib.xPelsPerMeter, 3937);  // 100 dpi
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) ASSERT_EQ(dib.Value(x, y), Sample(rows, info, x, y)) << x << "," << y;
  }
  if (c.pixelType == TWPT_PALETTE) {
    // The first sample of the pattern is 11, so the expected colour is red 11, green 7 and blue
    // 244, or 0x0B07F4.
    EXPECT_EQ(dib.Colour(0, 0), (Sample(rows, info, 0, 0) << 16) | (7u << 8) | (255 - Sample(rows, info, 0, 0)));
  } else if (c.bits <= 8) {
    // Black and white, and grey: the ramp from black (0) to white.
    ASSERT_EQ(dib.table.size(), std::size_t{1} << c.bits);
    // The palette queued above ends in 0xFF0700, so a last entry of 0xFFFFFF also shows that it
    // was not applied to a grey or black and white page.
    EXPECT_EQ(dib.table.front(), 0u);
    EXPECT_EQ(dib.table.back(), 0xFFFFFFu);
  }
  // Each strip went to the window too, as the source sent it.
  ASSERT_EQ(window.Strips().size(), strips);
  EXPECT_EQ(window.Strips()[0].Header.PageNumber, 1u);
  // The unary plus hands the macro a plain value, so that no reference is bound to the member of
  // the TWAIN structure.
  EXPECT_EQ(+window.Strips()[0].Info.ImageWidth, c.width);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER), 1);
  // State 2 means that source and manager were both closed again after the last page.
  EXPECT_EQ(fake.TwainState(), 2);
  boxes.ExpectNone();
}

// The sizes are chosen so that something is left over: 5 rows in strips of 2 leave one row, 7 rows
// in strips of 3 leave one, and 21 columns in tiles of 8 leave a tile 5 wide. The padded cases
// send 5 pixel bytes in rows of 12 and 9 pixel bytes in rows of 16.
INSTANTIATE_TEST_SUITE_P(
    Pages, MemoryPageTest,
    ::testing::Values(PageCase{"BlackAndWhiteOddWidth", TWPT_BW, 1, 13, 5, 2, 0, false, 0},
                      PageCase{"Grey4LastStripShorter", TWPT_GRAY, 4, 7, 5, 3, 0, false, 0},
                      PageCase{"Grey8RowsWiderThanThePixels", TWPT_GRAY, 8, 5, 4, 1, 12, false, 0},
                      PageCase{"RgbBottomStripFirst", TWPT_RGB, 24, 3, 5, 2, 0, true, 0},
                      PageCase{"RgbPaddedAndBottomFirst", TWPT_RGB, 24, 3, 7, 3, 16, true, 0},
                      PageCase{"Palette8", TWPT_PALETTE, 8, 6, 3, 2, 0, false, 0},
                      PageCase{"BlackAndWhiteTiles", TWPT_BW, 1, 21, 5, 2, 0, false, 8},
                      PageCase{"RgbTiles", TWPT_RGB, 24, 5, 5, 2, 0, false, 2}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

TEST_F(MemoryTransferTest, APageOfUnknownHeightTakesTheRowsThatCame) {
  TDCImageInfo info = PageInfo(TWPT_GRAY, 8, 4, 5);
  const std::vector<std::uint8_t> rows = PatternRows(info);
  // The strips are cut while the real height of 5 is still in info; only the page's own copy of
  // the record is then changed to -1.
  FakeMemoryPage page = FakeMemoryPage::Striped(info, rows, 2);
  page.Info.ImageLength = -1;  // a hand scanner: the height is known at the end
  fake.QueueMemoryPage(page);
  Acquire();
  Transfer();
  ASSERT_EQ(Images().size(), 1u) << fake.Dump();
  const DecodedDib dib = Decode(Images()[0]);
  EXPECT_EQ(dib.height, 5);
  // The last pixel is byte 4 * 4 + 3 = 19 of the pattern, which only comes out right if the fifth
  // row, alone in its strip, was kept.
  EXPECT_EQ(dib.Value(3, 4), Sample(rows, info, 3, 4));
  // No total can be known at the start, so the last report has to bring both numbers together.
  EXPECT_EQ(window.Progress().back().Done, window.Progress().back().Total);
}

TEST_F(MemoryTransferTest, WithoutAssemblyOnlyTheStripsGoOut) {
  const TDCImageInfo info = PageInfo(TWPT_RGB, 24, 3, 4);
  fake.QueueMemoryPage(FakeMemoryPage::Striped(info, PatternRows(info), 2));
  engine->FTransferOptions.AssemblePages = false;
  Acquire();
  Transfer();
  // Neither an image nor a failure may be posted: without assembly the strips are the whole
  // result.
  EXPECT_THAT(window.Messages(), IsEmpty());
  ASSERT_EQ(window.Strips().size(), 2u);
  EXPECT_EQ(window.Strips()[1].Header.YOffset, 2u);
  // Two rows of three 24-bit pixels are 2 * 9 = 18 bytes.
  EXPECT_EQ(window.Strips()[1].Data.size(), 18u);
}

// ---- Lying sources -----------------------------------------------------------------------

struct LieCase {
  std::string name;
  // Changes a correct page in place, so that each case differs from a good transfer in just the
  // one respect it names.
  std::function<void(FakeMemoryPage&)> lie;
};

class LyingSourceTest : public MemoryTransferTest, public ::testing::WithParamInterface<LieCase> {};

// A lying page followed by a good one: the first must end in a single failure, and nothing of it
// may disturb the second or stay allocated.
TEST_P(LyingSourceTest, EndsThePageAsAFailedTransferAndTheNextPageWorks) {
#if !defined(_WIN32)
  const std::size_t blocksBefore = Win32::LiveGlobalBlocks();
#endif
  const TDCImageInfo info = PageInfo(TWPT_GRAY, 8, 5, 6);
  const std::vector<std::uint8_t> rows = PatternRows(info);
  // Six rows of 5 bytes in strips of 2 make three strips of 10 bytes each; the cases below are
  // measured against these numbers.
  FakeMemoryPage lying = FakeMemoryPage::Striped(info, rows, 2);
  // Smallest, largest and preferred buffer size. The buffer is therefore 64 bytes, which the case
  // with 65 bytes written exceeds by one. The lie comes afterwards, as one case replaces these
  // sizes.
  lying.Setup = {16, 64, 64};
  GetParam().lie(lying);
  fake.QueueMemoryPage(lying);
  fake.QueueMemoryPage(FakeMemoryPage::Striped(info, rows, 2));
  Acquire();
  Transfer();

  ASSERT_EQ(window.Messages().size(), 2u) << fake.Dump();
  EXPECT_EQ(window.Messages()[0], kFailure);
  ASSERT_EQ(window.Messages()[1].Msg, WM_TWAIN_IMAGE);
  EXPECT_EQ(Decode(window.Messages()[1]).Value(4, 5), Sample(rows, info, 4, 5));
  // The lie was never handed on: each strip the window saw fits the page.
  for (const auto& strip : window.Strips()) {
    EXPECT_LE(strip.Header.YOffset + strip.Header.Rows, 6u);
    EXPECT_LE(strip.Header.XOffset + strip.Header.Columns, 5u);
  }
  // The failed page has to be ended like the good one, or the source would never move on to the
  // next.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER), 2);
  EXPECT_EQ(fake.TwainState(), 2);
  // Only the good page was reported finished.
  EXPECT_EQ(std::count_if(window.Progress().begin(), window.Progress().end(),
                          [](const TPctProgress& p) { return p.Finished; }),
            1);
  boxes.ExpectNone();
#if !defined(_WIN32)
  // The good page's image is still allocated at this point and would be counted, so it is released
  // before the comparison.
  TearDown();
  window.Destroy();
  EXPECT_EQ(Win32::LiveGlobalBlocks(), blocksBefore) << "a block of the failed page was left behind";
#endif
}

// Against a page of 5 columns and 6 rows: XOffset 1 + 5 columns = 6, YOffset 5 + 2 rows = 7, 4
// bytes for a row of 5, and 9 bytes for 2 rows of 5. The large values aim at 32-bit arithmetic:
// YOffset 0xFFFFFFFF + 2 wraps to 1, and 2 rows of 0x80000000 bytes wrap to 0, both of which would
// pass a simple comparison.
INSTANTIATE_TEST_SUITE_P(
    Lies, LyingSourceTest,
    ::testing::Values(
        LieCase{"StripPastTheWidth", [](FakeMemoryPage& p) { p.Strips[1].Header.XOffset = 1; }},
        LieCase{"StripPastTheHeight", [](FakeMemoryPage& p) { p.Strips[2].Header.YOffset = 5; }},
        LieCase{"RowsBeyondTheHeight", [](FakeMemoryPage& p) { p.Strips[0].Header.Rows = 0x7FFFFFFF; }},
        LieCase{"OffsetThatWrapsAround", [](FakeMemoryPage& p) { p.Strips[1].Header.YOffset = 0xFFFFFFFF; }},
        LieCase{"MoreBytesThanTheBuffer", [](FakeMemoryPage& p) { p.Strips[0].Header.BytesWritten = 65; }},
        LieCase{"RowsShorterThanTheirPixels", [](FakeMemoryPage& p) { p.Strips[0].Header.BytesPerRow = 4; }},
        LieCase{"FewerBytesThanTheRows", [](FakeMemoryPage& p) { p.Strips[0].Header.BytesWritten = 9; }},
        LieCase{"RowsTooWideForTheBuffer", [](FakeMemoryPage& p) { p.Strips[0].Header.BytesPerRow = 0x80000000; }},
        LieCase{"XferDoneBeforeTheLastRow",
                [](FakeMemoryPage& p) {
                  // Dropping the last strip leaves rows 0 to 3, and the strip that now comes last
                  // claims that the page is complete.
                  p.Strips.pop_back();
                  p.Strips.back().Code = TWRC_XFERDONE;
                }},
        LieCase{"AStripTwice", [](FakeMemoryPage& p) { p.Strips.insert(p.Strips.begin() + 1, p.Strips[0]); }},
        LieCase{"AnotherCompression", [](FakeMemoryPage& p) { p.Strips[1].Header.Compression = TWCP_JPEG; }},
        LieCase{"AMinimumBeyondAnyBuffer", [](FakeMemoryPage& p) { p.Setup = {0x7FFFFFFF, 0xFFFFFFFF, 0}; }},
        LieCase{"NoWidth", [](FakeMemoryPage& p) { p.Info.ImageWidth = 0; }},
        LieCase{"EndlessEmptyStrips",
                [](FakeMemoryPage& p) {
                  // Strips without data never complete a page, so the engine has to give up by
                  // itself instead of asking for more.
                  FakeStrip empty;
                  p.Strips.assign(200, empty);
                }},
        LieCase{"AFailedStrip", [](FakeMemoryPage& p) { p.Strips[1].Code = TWRC_FAILURE; }}),
    [](const ::testing::TestParamInfo<LieCase>& info) { return info.param.name; });

// A cancel in the middle of a page is told apart from a failure by its own message, and it ends
// that page only.
TEST_F(MemoryTransferTest, ACancelledPageIsACancelAndTheNextPageWorks) {
  const TDCImageInfo info = PageInfo(TWPT_BW, 1, 9, 4);
  FakeMemoryPage cancelled = FakeMemoryPage::Striped(info, PatternRows(info), 2);
  cancelled.Strips[1].Code = TWRC_CANCEL;
  fake.QueueMemoryPage(cancelled);
  fake.QueueMemoryPage(FakeMemoryPage::Striped(info, PatternRows(info), 2));
  Acquire();
  Transfer();
  ASSERT_EQ(window.Messages().size(), 2u) << fake.Dump();
  EXPECT_EQ(window.Messages()[0], kCancel);
  EXPECT_EQ(window.Messages()[1].Msg, WM_TWAIN_IMAGE);
}

// ---- Progress, buffers, the mechanism ------------------------------------------------------

TEST_F(MemoryTransferTest, ProgressRisesWithEveryStripAndEndsAtTheTotal) {
  const TDCImageInfo info = PageInfo(TWPT_RGB, 24, 3, 5);  // 9 bytes a row, 45 a page
  // The first page comes in several strips with rows padded to 10 bytes, the second in a single
  // strip without padding; both must report the same 45 bytes.
  fake.QueueMemoryPage(FakeMemoryPage::Striped(info, PatternRows(info), 2, 10));
  fake.QueueMemoryPage(FakeMemoryPage::Striped(info, PatternRows(info), 5));
  Acquire();
  Transfer();
  ASSERT_EQ(Images().size(), 2u);
  const std::vector<TPctProgress>& progress = window.Progress();
  ASSERT_FALSE(progress.empty());
  for (std::uint32_t page : {1u, 2u}) {
    std::vector<TPctProgress> ofPage;
    std::copy_if(progress.begin(), progress.end(), std::back_inserter(ofPage),
                 [page](const TPctProgress& p) { return p.PageNumber == page; });
    // At least a report at the start and one at the end, even for the page that is a single strip.
    ASSERT_GE(ofPage.size(), 2u) << page;
    EXPECT_EQ(ofPage.front().Done, 0) << page;
    for (std::size_t i = 1; i < ofPage.size(); ++i) EXPECT_GE(ofPage[i].Done, ofPage[i - 1].Done) << page;
    // Padding does not count: with its 10-byte rows the first page carries more bytes than this,
    // but only 5 * 9 = 45 belong to pixels.
    EXPECT_EQ(ofPage.back().Done, 45) << page;
    EXPECT_EQ(ofPage.back().Total, 45) << page;
    EXPECT_TRUE(ofPage.back().Finished) << page;
    EXPECT_EQ(std::count_if(ofPage.begin(), ofPage.end(), [](const TPctProgress& p) { return p.Finished; }), 1) << page;
  }
  EXPECT_EQ(progress.front().PageNumber, 1u);
}

// The preferred size is held between the source's minimum and maximum, and what was lent is read
// from the logged request.
TEST_F(MemoryTransferTest, TheBufferIsTheSourcesPreferredSizeWithinItsBoundsAsAPointerOrAHandle) {
  struct BufferCase {
    TDCSetupMemXfer setup;
    bool handles;
    std::string lent;
  };
  // Setup is minimum, maximum, preferred. 300 fits between 100 and 5000 and is taken as it is, a
  // maximum of 200 cuts it down, a minimum of 400 raises it, and with no wishes at all the
  // engine's own 262144 bytes are lent. Flags 9 go with a pointer, 17 with a handle.
  const BufferCase cases[] = {
      {{100, 5000, 300}, false, "flags=9 length=300"},
      {{100, 5000, 300}, true, "flags=17 length=300"},
      {{100, 200, 300}, false, "flags=9 length=200"},
      {{400, 5000, 300}, false, "flags=9 length=400"},
      {{0, TWON_DONTCARE32, TWON_DONTCARE32}, false, "flags=9 length=262144"},
  };
  for (const BufferCase& c : cases) {
    SCOPED_TRACE(c.lent);
    const TDCImageInfo info = PageInfo(TWPT_GRAY, 8, 10, 10);
    // All 100 bytes of the page come in one strip, which fits even the smallest buffer of the
    // table, 200 bytes.
    FakeMemoryPage page = FakeMemoryPage::Striped(info, PatternRows(info), 10);
    page.Setup = c.setup;
    fake.QueueMemoryPage(page);
    engine->FTransferOptions.BufferHandles = c.handles;
    Acquire();
    Transfer();
    EXPECT_THAT(fake.Texts(), ::testing::Contains("IMAGE/IMAGEMEMXFER/GET S " + c.lent));
    ASSERT_EQ(Images().size(), 1u) << fake.Dump();
    // The last pixel is byte 99 of the pattern: 99 * 37 + 11 = 3674, of which the low byte is 90.
    EXPECT_EQ(Decode(Images()[0]).Value(9, 9), 0xFFu & (99 * 37 + 11));
    TearDown();
    fake.ClearLog();
    // The images were just freed, so their messages must go as well: otherwise the TearDown()
    // after the test would free them again and the next case would count more than one image.
    const_cast<std::vector<Message>&>(window.Messages()).clear();
  }
}

TEST_F(MemoryTransferTest, TheMechanismIsAskedForAndASourceThatRefusesIsScannedNatively) {
  fake.OfferTransfers();
  Acquire(xfMemory);
  EXPECT_EQ(engine->TransferUsed(), xfMemory);
  // Ends the first session, so that the second DCAcquire() opens the source and negotiates anew.
  engine->DCTerminate();
  fake.ClearLog();
  fake.On(DG_CONTROL, DAT_CAPABILITY, MSG_SET).ForCap(ICAP_XFERMECH).Return(TWRC_FAILURE);
  engine->FXferMech = xfFile;
  // Called directly and not through Acquire(), which would clear the log that the next check
  // reads.
  engine->DCAcquire(false, window.Handle());
  EXPECT_THAT(fake.SourceTexts(), ::testing::Contains("CONTROL/CAPABILITY/SET S ICAP_XFERMECH=1 (UINT16)"));
  EXPECT_EQ(engine->TransferUsed(), xfNative);
  boxes.ExpectNone();  // a refused mechanism is not an error the user must see
  const TW_HANDLE dib = fake.QueueNewImage();
  Transfer();
  // The message carries the very handle the source delivered; a native page is not assembled.
  EXPECT_THAT(window.Messages(), ElementsAre(Message{WM_TWAIN_IMAGE, HandleValue(dib), 0}));
  // The native page reports its start and its end.
  ASSERT_EQ(window.Progress().size(), 2u);
  EXPECT_EQ(window.Progress()[0].Done, 0);
  // For a native page the progress counts the bytes of the whole memory block, headers included.
  EXPECT_EQ(window.Progress()[1].Done, static_cast<std::int64_t>(GlobalSize(dib)));
}

TEST_F(MemoryTransferTest, TheDefaultAsksForNoMechanismEvenWithTheSourcesDialog) {
  engine->DCAcquire(false, window.Handle());
  // Shows that capabilities were set at all, so that the loop below does not pass on an empty log.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_CAPABILITY, MSG_SET) > 0, true);
  for (const std::string& text : fake.Texts()) EXPECT_THAT(text, ::testing::Not(HasSubstr("ICAP_XFERMECH")));
  engine->DCTerminate();
  // With its own dialog and FastUI nothing else is configured, but the mechanism still is.
  fake.ClearLog();
  fake.OfferTransfers();
  engine->FXferMech = xfMemory;
  engine->FTransferOptions.Tiles = true;
  engine->DCAcquire(true, window.Handle());
  // The list is exact: with the dialog only the mechanism and the tiles go out, and both before
  // the source is enabled. A true ShowUI is sent as 65535.
  EXPECT_THAT(fake.SourceTexts(), ElementsAre("CONTROL/CAPABILITY/SET S ICAP_XFERMECH=2 (UINT16)",
                                              "CONTROL/CAPABILITY/SET S ICAP_TILES=1 (BOOL)",
                                              "CONTROL/USERINTERFACE/ENABLEDS S ShowUI=65535 ModalUI=65535 hParent=4711"));
}

#if !defined(_WIN32)
// The number in the file name is that of the page, and a page that fails uses up its number: the
// third page becomes page-3.tif and not page-2.tif. No file is announced for the failed one.
TEST_F(MemoryTransferTest, AFileTransferNamesEachPagesFileAndDeliversIt) {
  ScratchDirectory dir("file-transfer");
  engine->FTransferOptions.FileName = (dir / "page-%d.tif").string();
  engine->FTransferOptions.FileFormat = TWFF_TIFF;
  fake.QueueFilePage({'I', 'I', 42, 0});
  fake.QueueFilePage({}, TWRC_FAILURE);
  fake.QueueFilePage({'I', 'I', 42, 0, 1, 2});
  Acquire(xfFile);
  Transfer();
  const std::string first = (dir / "page-1.tif").string();
  const std::string third = (dir / "page-3.tif").string();
  EXPECT_THAT(window.Files(), ElementsAre(first, third));
  EXPECT_THAT(window.Messages(), ElementsAre(kFailure));
  EXPECT_THAT(fake.Texts(), ::testing::Contains("CONTROL/SETUPFILEXFER/SET S \"" + first + "\" format=0"));
  // File progress is counted in bytes, and the last file holds six.
  EXPECT_EQ(window.Progress().back().Done, 6);
  EXPECT_EQ(window.Progress().back().Total, 6);
  EXPECT_EQ(fake.TwainState(), 2);
}

// TWAIN's file name field holds 255 characters. A longer name is not cut short, which could write
// to another file: nothing is sent to the source, and each of the two pages ends in its own
// failure.
TEST_F(MemoryTransferTest, AFileNameTheRecordCannotHoldIsNoPage) {
  engine->FTransferOptions.FileName = std::string(300, 'x');
  fake.QueueFilePage({1});
  fake.QueueFilePage({1});
  Acquire(xfFile);
  Transfer();
  EXPECT_THAT(window.Messages(), ElementsAre(kFailure, kFailure));
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET), 0);
  EXPECT_EQ(fake.TwainState(), 2);
}
#endif

}  // namespace
}  // namespace Pictavo::Test
