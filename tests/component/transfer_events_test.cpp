// A memory transfer seen by the application: the page still reaches OnRawData or picture and
// OnCapture, each strip reaches OnStrip, progress reaches OnProgress; and a form file of an
// earlier version reads as before, with native transfers.
#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::ElementsAre;

class TransferEventsTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    fake.AddSource("Flatbed");
    info = PageInfo(TWPT_RGB, 24, 2, 3);
    // Row y: left pixel (y, 0, 0), right pixel (0, 0, y) in red, green, blue.
    for (std::uint8_t y = 0; y < 3; ++y) rows.insert(rows.end(), {std::uint8_t(10 * y + 5), 0, 0, 0, 0, std::uint8_t(y + 1)});
    fake.QueueMemoryPage(FakeMemoryPage::Striped(info, rows, 2));
  }
  TDCImageInfo info{};
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> stream;
};

TEST_F(TransferEventsTest, AMemoryPageReachesPictureAndOnCaptureWithItsStripsAndProgressOnTheWay) {
  auto pictavo = MakePictavo();
  pictavo->SetXFerMech(xfMemory);
  NotifyCounter captured;
  pictavo->SetOnCapture(captured.Event());
  std::vector<std::uint32_t> stripRows;
  std::vector<std::int64_t> done;
  auto onStrip = [&](TObject* sender, const TPctStrip& strip) {
    EXPECT_EQ(sender, pictavo.get());
    stripRows.push_back(strip.Rows);
    EXPECT_EQ(strip.Row(0)[0], rows[strip.YOffset * 6]);  // red first, as the source sent it
  };
  pictavo->SetOnStrip(TPctStripEvent::OfCallable(onStrip));
  auto onProgress = [&](TObject*, const TPctProgress& progress) {
    done.push_back(progress.Done);
    EXPECT_EQ(progress.Total, 18);
  };
  pictavo->SetOnProgress(TPctProgressEvent::OfCallable(onProgress));
  pictavo->acquire(false);
  EXPECT_EQ(pictavo->TransferUsed(), xfMemory);
  DeliverXferReady();

  EXPECT_EQ(captured.calls, 1);
  ASSERT_NE(pictavo->Twain(), nullptr);
  EXPECT_EQ(pictavo->Twain()->PagesTransferred(), 1);  // a memory page counts as a page
  EXPECT_THAT(stripRows, ElementsAre(2u, 1u));
  EXPECT_THAT(done, ElementsAre(0, 12, 18));
  EXPECT_THAT(PixelsOf(*pictavo->picture), ElementsAre(0x050000u, 0x000001u, 0x0F0000u, 0x000002u, 0x190000u, 0x000003u));
  boxes.ExpectNone();
  pictavo.reset();
  ExpectNothingLeft();
}

TEST_F(TransferEventsTest, AMemoryPageReachesOnRawDataAsAPackedDib) {
  auto pictavo = MakePictavo();
  pictavo->SetXFerMech(xfMemory);
  std::uint32_t received = 0;
  auto onRaw = [&](TObject*, std::uint32_t hDIB) { received = hDIB; };
  pictavo->SetOnRawData(TPctRawDataEvent::OfCallable(onRaw));
  pictavo->acquire(false);
  DeliverXferReady();
  ASSERT_NE(received, 0u);
  const HGLOBAL dib = HandleFromValue<HGLOBAL>(received);
  EXPECT_EQ(GlobalSize(dib), 40u + 3 * 8);  // header, three rows of 2 pixels padded to 8 bytes
  GlobalFree(dib);
  pictavo.reset();
  ExpectNothingLeft();
}

TEST_F(TransferEventsTest, ARaisingStripHandlerIsReportedAndThePageStillArrives) {
  auto pictavo = MakePictavo();
  pictavo->SetXFerMech(xfMemory);
  NotifyCounter captured;
  pictavo->SetOnCapture(captured.Event());
  auto onStrip = [](TObject*, const TPctStrip&) { throw std::runtime_error("disk full"); };
  pictavo->SetOnStrip(TPctStripEvent::OfCallable(onStrip));
  pictavo->acquire(false);
  DeliverXferReady();
  EXPECT_THAT(exceptions.messages, ElementsAre("disk full", "disk full"));
  EXPECT_EQ(captured.calls, 1);
  pictavo.reset();
}

// A JPEG page's strips: a stream shaped as one, in runs of 10 bytes.
FakeMemoryPage JpegPage(std::vector<std::uint8_t>& stream) {
  TDCImageInfo info = PageInfo(TWPT_GRAY, 8, 4, 4);
  info.Compression = TWCP_JPEG;
  stream.assign(37, 0x42);
  stream[0] = 0xFF, stream[1] = 0xD8, stream[2] = 0xFF, stream[35] = 0xFF, stream[36] = 0xD9;
  return FakeMemoryPage::Compressed(info, stream, 10);
}

TEST_F(TransferEventsTest, ACompressedPageReachesOnCompressedPageInsteadOfOnRawDataAndOnCapture) {
  fake.QueueMemoryPage(JpegPage(stream));  // the second page; the first is the uncompressed one
  fake.OfferTransfers();
  auto pictavo = MakePictavo();
  pictavo->SetXFerMech(xfMemory);
  pictavo->SetCompression(cpJpeg);
  pictavo->SetXFerCount(2);
  NotifyCounter captured;
  pictavo->SetOnCapture(captured.Event());
  std::vector<std::vector<std::uint8_t>> pages;
  auto onPage = [&](TObject* sender, const TPctCompressedPage& page) {
    EXPECT_EQ(sender, pictavo.get());
    EXPECT_EQ(page.Compression, cpJpeg);
    EXPECT_EQ(page.PageNumber, 2u);
    pages.emplace_back(page.Bytes.begin(), page.Bytes.end());
  };
  pictavo->SetOnCompressedPage(TPctCompressedPageEvent::OfCallable(onPage));
  pictavo->acquire(false);
  EXPECT_THAT(fake.SourceTexts(), ::testing::Contains("CONTROL/CAPABILITY/SET S ICAP_COMPRESSION=6 (UINT16)"));
  EXPECT_EQ(pictavo->CompressionUsed(), cpJpeg);
  DeliverXferReady();
  // The uncompressed page came as before; the compressed one as its stream alone.
  EXPECT_EQ(captured.calls, 1);
  EXPECT_THAT(pages, ElementsAre(stream));
  EXPECT_EQ(pictavo->CompressionUsed(), cpJpeg);
  EXPECT_EQ(pictavo->PagesTransferred(), 2);
  boxes.ExpectNone();
  pictavo.reset();
  ExpectNothingLeft();
}

TEST_F(TransferEventsTest, ARaisingCompressedPageHandlerIsReportedAndTheNextPageArrives) {
  fake.QueueMemoryPage(JpegPage(stream));  // after the uncompressed page, two compressed ones
  fake.QueueMemoryPage(JpegPage(stream));
  fake.OfferTransfers();
  auto pictavo = MakePictavo();
  pictavo->SetXFerMech(xfMemory);
  pictavo->SetCompression(cpJpeg);
  pictavo->SetXFerCount(3);
  int calls = 0;
  auto onPage = [&](TObject*, const TPctCompressedPage&) {
    ++calls;
    throw std::runtime_error("disk full");
  };
  pictavo->SetOnCompressedPage(TPctCompressedPageEvent::OfCallable(onPage));
  pictavo->acquire(false);
  DeliverXferReady();
  EXPECT_EQ(calls, 2);
  EXPECT_THAT(exceptions.messages, ElementsAre("disk full", "disk full"));
  pictavo.reset();
  ExpectNothingLeft();
}

}  // namespace
}  // namespace Pictavo::Test
