// A memory-transfer page written as its strips come: whatever order and shape the strips have,
// the file is the one the whole page gives, and a page given up leaves nothing.
#include "apps/pictavo-scan/streamed_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "apps/pictavo-scan/progress_report.h"
#include "protocol/transfer_records.h"
#include "tests/support/scratch_directory.h"

namespace Pictavo::Test {
namespace {

using Pictavo::Scan::PageSink;
using Pictavo::Scan::StreamedPage;

std::vector<char> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page of `bits` a pixel (8: grey, 24: RGB) whose rows differ, as strips of it.
struct Page {
  TDCImageInfo info{};
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> rows;  // top-down, packed
  std::size_t rowBytes = 0;

  Page(int bits, int width, int height) {
    info.ImageWidth = width;
    info.ImageLength = height;
    info.BitsPerPixel = static_cast<TW_INT16>(bits);
    info.SamplesPerPixel = bits == 24 ? 3 : 1;
    info.XResolution.Whole = info.YResolution.Whole = 200;
    rowBytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
    rows.resize(rowBytes * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 29 + 3);
    if (bits <= 8) {
      for (std::uint32_t i = 0; i < (1u << bits); ++i) {
        const std::uint32_t level = i * 255 / ((1u << bits) - 1);
        colours.push_back(level << 16 | level << 8 | level);
      }
    }
  }
  // Columns [x, x + columns) of rows [y, y + count), each row padded to `stride`.
  std::vector<std::uint8_t> Cut(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t count,
                                std::uint32_t stride) const {
    std::vector<std::uint8_t> data;
    const std::size_t first = x * static_cast<std::size_t>(info.BitsPerPixel) / 8;
    const std::size_t own = (columns * static_cast<std::size_t>(info.BitsPerPixel) + 7) / 8;
    for (std::uint32_t r = 0; r < count; ++r) {
      const auto* row = rows.data() + (y + r) * rowBytes + first;
      data.insert(data.end(), row, row + own);
      data.resize(data.size() + (stride - own), 0xEE);
    }
    return data;
  }
  TPctStrip Strip(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t count,
                  const std::vector<std::uint8_t>& data, std::uint32_t stride) const {
    return TPctStrip{1, &info, TWCP_NONE, x, y, columns, count, stride, data, colours};
  }
  Pictavo::Images::RasterImage Whole() const {
    Pictavo::Images::RasterImage image;
    image.kind = info.BitsPerPixel == 24 ? Pictavo::Images::RasterImage::Kind::Rgb : Pictavo::Images::RasterImage::Kind::Indexed;
    image.width = info.ImageWidth;
    image.height = info.ImageLength;
    image.bitsPerSample = info.BitsPerPixel == 24 ? 8 : info.BitsPerPixel;
    image.palette = colours;
    image.xPelsPerMeter = image.yPelsPerMeter = 7874;  // 200 dpi
    image.pixels = rows;
    return image;
  }
};

class StreamedPageTest : public ::testing::TestWithParam<const char*> {
 protected:
  ScratchDirectory dir{"streamed"};
};

TEST_P(StreamedPageTest, TilesOutOfOrderGiveTheFileOfTheWholePage) {
  const std::string ext = GetParam();
  const Page page(24, 7, 5);
  PageSink whole((dir / ("whole-%d." + ext)).string(), *Pictavo::Images::FormatOfFileName("x." + ext));
  whole.Write(page.Whole());
  PageSink streamed((dir / ("streamed-%d." + ext)).string(), *Pictavo::Images::FormatOfFileName("x." + ext));
  {
    // The bottom band first, its tiles right to left; rows padded.
    std::vector<std::vector<std::uint8_t>> held;
    std::unique_ptr<StreamedPage> writer;
    for (std::uint32_t y : {3u, 0u}) {
      const std::uint32_t rows = y == 0 ? 3 : 2;
      for (std::uint32_t x : {4u, 0u}) {
        const std::uint32_t columns = x == 0 ? 4 : 3;
        held.push_back(page.Cut(x, y, columns, rows, 16));
        const TPctStrip strip = page.Strip(x, y, columns, rows, held.back(), 16);
        if (!writer) writer = std::make_unique<StreamedPage>(streamed, strip);
        writer->Take(strip);
      }
    }
    EXPECT_EQ(writer->Finish(), (dir / ("streamed-1." + ext)).string());
  }
  EXPECT_EQ(Bytes(dir / ("streamed-1." + ext)), Bytes(dir / ("whole-1." + ext)));
  EXPECT_EQ(streamed.Pages(), 1);
}

// Whole rows in order, as nearly every source sends them, go to the file from the strip: the
// bits a lineart row has past its last pixel are the source's, and the file has them cleared
// as the whole page's file has.
TEST_P(StreamedPageTest, WholeRowsInOrderGiveTheFileOfTheWholePage) {
  const std::string ext = GetParam();
  for (const int bits : {1, 8, 24}) {
    SCOPED_TRACE(bits);
    Page page(bits, 13, 7);
    if (bits == 1) {
      for (std::size_t y = 0; y < 7; ++y) page.rows[y * page.rowBytes + 1] &= 0xF8;  // 13 pixels: 3 bits of the second byte
    }
    PageSink whole((dir / ("whole-" + std::to_string(bits) + "-%d." + ext)).string(), *Pictavo::Images::FormatOfFileName("x." + ext));
    const std::string wholeFile = whole.Write(page.Whole());
    PageSink streamed((dir / ("rows-" + std::to_string(bits) + "-%d." + ext)).string(), *Pictavo::Images::FormatOfFileName("x." + ext));
    std::unique_ptr<StreamedPage> writer;
    for (std::uint32_t y = 0; y < 7; y += 3) {
      const std::uint32_t rows = std::min<std::uint32_t>(3, 7 - y);
      std::vector<std::uint8_t> data = page.Cut(0, y, 13, rows, 48);
      if (bits == 1) {
        for (std::uint32_t r = 0; r < rows; ++r) data[r * 48 + 1] |= 0x07;  // the source's bits past the row
      }
      const TPctStrip strip = page.Strip(0, y, 13, rows, data, 48);
      if (!writer) writer = std::make_unique<StreamedPage>(streamed, strip);
      writer->Take(strip);
    }
    const std::string file = writer->Finish();
    EXPECT_EQ(Bytes(file), Bytes(wholeFile));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamedPageTest, ::testing::Values("png", "bmp", "tif", "pnm"));

TEST(StreamedPageGivenUpTest, APageNotFinishedLeavesNoFileAndOneOfUnknownHeightTakesItsRows) {
  ScratchDirectory dir("streamed-given-up");
  Page page(8, 6, 4);
  PageSink sink((dir / "page-%d.png").string(), Pictavo::Images::FileFormat::Png);
  {
    const auto data = page.Cut(0, 0, 6, 2, 6);
    StreamedPage writer(sink, page.Strip(0, 0, 6, 2, data, 6));
    writer.Take(page.Strip(0, 0, 6, 2, data, 6));
  }  // the transfer failed: given up
  EXPECT_TRUE(dir.Files().empty());
  EXPECT_EQ(sink.Pages(), 0);

  page.info.ImageLength = -1;  // the source learns the height at the end
  const auto top = page.Cut(0, 0, 6, 3, 8);
  const auto bottom = page.Cut(0, 3, 6, 1, 8);
  StreamedPage writer(sink, page.Strip(0, 0, 6, 3, top, 8));
  writer.Take(page.Strip(0, 0, 6, 3, top, 8));
  writer.Take(page.Strip(0, 3, 6, 1, bottom, 8));
  EXPECT_EQ(writer.Finish(), (dir / "page-1.png").string());
  EXPECT_EQ(writer.Header().height, 4);
}

// One TIFF of every page: a page given up halfway leaves the pages before and after it as the
// whole pages give them, and nothing of its own.
TEST(StreamedPageGivenUpTest, AMultiPageTiffKeepsItsWholePagesAroundOneGivenUp) {
  ScratchDirectory dir("streamed-tiff");
  const Page first(24, 7, 5), second(8, 6, 4);
  PageSink whole((dir / "whole.tif").string(), Pictavo::Images::FileFormat::Tiff);
  whole.Write(first.Whole());
  whole.Write(second.Whole());
  whole.Finish();
  PageSink streamed((dir / "streamed.tif").string(), Pictavo::Images::FileFormat::Tiff);
  // The page's first `rows` rows as one strip; finished when that is all of them.
  const auto stream = [&](const Page& page, std::uint32_t rows) {
    const auto width = static_cast<std::uint32_t>(page.info.ImageWidth);
    const auto stride = static_cast<std::uint32_t>(page.rowBytes);
    const auto data = page.Cut(0, 0, width, rows, stride);
    StreamedPage writer(streamed, page.Strip(0, 0, width, rows, data, stride));
    writer.Take(page.Strip(0, 0, width, rows, data, stride));
    if (rows == static_cast<std::uint32_t>(page.info.ImageLength)) {
      EXPECT_EQ(writer.Finish(), (dir / "streamed.tif").string());
    }
  };
  stream(first, 5);
  stream(second, 2);  // the transfer failed after two rows: given up
  EXPECT_EQ(streamed.Pages(), 1);
  stream(second, 4);
  EXPECT_EQ(streamed.Pages(), 2);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"streamed.tif.part", "whole.tif"})) << "only the TIFF being written";
  streamed.Finish();
  EXPECT_EQ(Bytes(dir / "streamed.tif"), Bytes(dir / "whole.tif"));
}

// A page whose height comes only at its end: spooled until then, it gives the files the whole
// page gives, one a page and in one TIFF of every page; given up, it leaves nothing.
TEST(StreamedPageGivenUpTest, APageOfUnknownHeightGivesTheWholePagesFiles) {
  ScratchDirectory dir("streamed-unknown");
  Page page(24, 7, 5);
  for (const char* name : {"whole-%d.bmp", "whole.tif"}) {
    PageSink whole((dir / name).string(), *Pictavo::Images::FormatOfFileName(name));
    whole.Write(page.Whole());
    whole.Finish();
  }
  page.info.ImageLength = -1;
  const auto width = static_cast<std::uint32_t>(page.info.ImageWidth);
  const auto stride = static_cast<std::uint32_t>(page.rowBytes);
  const auto top = page.Cut(0, 0, width, 3, stride);
  const auto bottom = page.Cut(0, 3, width, 2, stride);
  for (const char* name : {"streamed-%d.bmp", "streamed.tif"}) {
    SCOPED_TRACE(name);
    PageSink streamed((dir / name).string(), *Pictavo::Images::FormatOfFileName(name));
    {
      StreamedPage given(streamed, page.Strip(0, 0, width, 3, top, stride));
      given.Take(page.Strip(0, 0, width, 3, top, stride));
    }  // the transfer failed: given up
    StreamedPage writer(streamed, page.Strip(0, 0, width, 3, top, stride));
    writer.Take(page.Strip(0, 0, width, 3, top, stride));
    writer.Take(page.Strip(0, 3, width, 2, bottom, stride));
    writer.Finish();
    EXPECT_EQ(writer.Header().height, 5);
    streamed.Finish();
    EXPECT_EQ(streamed.Pages(), 1);
  }
  EXPECT_EQ(Bytes(dir / "streamed-1.bmp"), Bytes(dir / "whole-1.bmp"));
  EXPECT_EQ(Bytes(dir / "streamed.tif"), Bytes(dir / "whole.tif"));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"streamed-1.bmp", "streamed.tif", "whole-1.bmp", "whole.tif"}));
}

TEST(ProgressReportTest, LinesWithoutATerminalABarOnOneAndNothingUnasked) {
  using Pictavo::Scan::ProgressReport;
  EXPECT_EQ(ProgressReport::StyleFor(true, false), ProgressReport::Style::Lines);
  EXPECT_EQ(ProgressReport::StyleFor(false, true), ProgressReport::Style::Bar);
  EXPECT_EQ(ProgressReport::StyleFor(false, false), ProgressReport::Style::None);
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ProgressReport report(ProgressReport::Style::Lines, out);
  report.Report({1, 0, 1000, false});
  report.Report({1, 0, 1000, false});  // nothing new: no line
  report.Report({1, 1, 1000, false});
  report.Report({1, 1000, 1000, true});
  report.Report({2, 0, -1, false});    // no total yet: nothing to say
  report.Report({2, 77, 77, true});
  std::rewind(out);
  std::string text(256, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  EXPECT_EQ(text, "Progress: 0.0%\nProgress: 0.1%\nProgress: 100.0%\nProgress: 100.0%\n");
}

}  // namespace
}  // namespace Pictavo::Test
