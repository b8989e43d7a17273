// The one DIB writer, read back by the tests' own decoder: what it writes is what a reader of
// packed DIBs finds, for every depth and both row orders.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/dib_writer.h"
#include "tests/support/dib_decoder.h"

namespace {

namespace Dib = Pictavo::Dib;

// Fills a DIB block through Dib::WriteInfo and the layout it returns, then hands it to a separate
// decoder and compares header, table, pixels and padding. TableEntries and PackedSize come first,
// because they size the table and the block that WriteInfo is given. Row positions come from the
// layout alone, so one loop serves both row orders. The other tests check refusals and the BMP
// file header.
struct WriterCase {
  std::uint16_t bitCount;
  bool topDown;
  std::uint32_t colorsUsed;  // 0: the full table of the depth
};

class DibWriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(DibWriterTest, WritesAHeaderTableAndRowsThatReadBackAsWritten) {
  const WriterCase c = GetParam();
  Dib::InfoHeader header;
  // Rows of 2, 7, 13 and 39 bytes at 1, 4, 8 and 24 bits are padded to 4, 8, 16 and 40.
  header.width = 13;  // every depth needs row padding
  header.height = 5;
  header.topDown = c.topDown;
  header.bitCount = c.bitCount;
  header.colorsUsed = c.colorsUsed;
  header.xPelsPerMeter = 11811;
  header.yPelsPerMeter = 5906;
  const std::uint32_t entries = Dib::TableEntries(header);
  std::vector<std::uint32_t> table;
  // The channels step by 3, 5 and 7, so entry 2 is 0x060A0E and swapped channels or shifted
  // entries show up.
  for (std::uint32_t i = 0; i < entries; ++i) table.push_back((i * 0x030507u) & 0xFFFFFF);

  // The bytes start at zero and the pixel loop leaves the row padding alone, which paddingZero
  // checks later.
  std::vector<std::byte> block(static_cast<std::size_t>(Dib::PackedSize(header)));
  const auto layout = Dib::WriteInfo(block, header, table);
  ASSERT_TRUE(layout.has_value());
  // Pixel (x, y) gets a value of its own, written where the layout says row y lies.
  const auto value = [&](int x, int y) {
    const std::uint32_t v = static_cast<std::uint32_t>(x * 7 + y * 3);
    // The modulo keeps an index inside the table: pixel (12, 4) gives 96, which is index 6 with 9
    // entries. At 24 bits the same 96 becomes 0x60C120, three different bytes.
    return c.bitCount <= 8 ? v % entries : (v * 0x010203u) & 0xFFFFFF;
  };
  for (int y = 0; y < header.height; ++y) {
    std::byte* row = block.data() + layout->infoSize + layout->RowOffset(y);
    for (int x = 0; x < header.width; ++x) {
      if (c.bitCount <= 8) {
        Dib::OrIndex(row, static_cast<std::size_t>(x), c.bitCount, value(x, y));
      } else {
        // Low byte first gives blue, green, red, the order of a 24-bit DIB.
        for (int b = 0; b < 3; ++b) row[x * 3 + b] = static_cast<std::byte>(value(x, y) >> (8 * b));
      }
    }
  }

  const auto read = Pictavo::Test::DecodeDib(block);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->width, 13);
  // The writer takes a positive height and a flag; in the block, top-down is a negative height.
  EXPECT_EQ(read->height, c.topDown ? -5 : 5);
  EXPECT_EQ(read->bitCount, c.bitCount);
  EXPECT_EQ(read->clrUsed, c.colorsUsed);
  EXPECT_EQ(read->xPelsPerMeter, 11811);
  EXPECT_EQ(read->yPelsPerMeter, 5906);
  EXPECT_EQ(read->dibSize, block.size()) << "header, table and rows fill the block exactly";
  EXPECT_EQ(read->table, table);
  EXPECT_TRUE(read->paddingZero);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 13; ++x) ASSERT_EQ(read->Value(x, y), value(x, y)) << x << ", " << y;
  }
  // biSizeImage counts the rows.
  EXPECT_EQ(Dib::ReadU32(block, Dib::kInfoSizeImageOffset), layout->imageSize);
}

INSTANTIATE_TEST_SUITE_P(EveryDepthAndRowOrder, DibWriterTest,
                         ::testing::Values(WriterCase{1, false, 0}, WriterCase{1, true, 0}, WriterCase{4, false, 0},
                                           WriterCase{4, true, 9}, WriterCase{8, false, 0}, WriterCase{8, true, 40},
                                           WriterCase{24, false, 0}, WriterCase{24, true, 0}));

TEST(DibWriter, RefusesWhatNoReaderAcceptsAndWritesNothing) {
  Dib::InfoHeader header;
  header.width = 4;
  header.height = 4;
  header.bitCount = 8;
  const std::vector<std::uint32_t> full(256, 0x123456);
  // A non-zero fill makes even a stray write of zeros visible.
  std::vector<std::byte> block(static_cast<std::size_t>(Dib::PackedSize(header)), std::byte{0x5A});

  struct Refusal {
    const char* what;
    Dib::InfoHeader header;
    std::size_t blockSize;
    std::size_t tableSize;
  };
  Dib::InfoHeader noWidth = header;
  noWidth.width = 0;
  Dib::InfoHeader badDepth = header;
  badDepth.bitCount = 7;
  Dib::InfoHeader shortTable = header;
  shortTable.colorsUsed = 16;
  // The last two miss by the smallest step: 17 entries against a count of 16, and room for 255 of
  // the 256 table entries.
  const Refusal refusals[] = {
      {"no width", noWidth, block.size(), 0},
      {"7 bits", badDepth, block.size(), 0},
      {"a table longer than the header counts", shortTable, block.size(), 17},
      {"a block shorter than header and table", header, Dib::kInfoHeaderSize + 255 * 4, 0},
  };
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(Dib::WriteInfo(std::span(block).first(r.blockSize), r.header, std::span(full).first(r.tableSize)))
        << r.what;
    for (const std::byte b : block) ASSERT_EQ(b, std::byte{0x5A}) << r.what << ": nothing is written";
  }
}

// The arguments count from the info header; the 14 bytes of the file header are added to both,
// giving a file of 126 bytes with its bits at 62.
TEST(DibWriter, FileHeaderPointsAtTheBitsAndCountsTheWholeFile) {
  const auto file = Dib::BmpFileHeader(40 + 8 + 64, 48);
  EXPECT_EQ(file[0], std::byte{'B'});
  EXPECT_EQ(file[1], std::byte{'M'});
  EXPECT_EQ(Dib::ReadU32(file, 2), 14u + 112u);
  EXPECT_EQ(Dib::ReadU32(file, 6), 0u) << "reserved";
  EXPECT_EQ(Dib::ReadU32(file, 10), 14u + 48u);
}

}  // namespace
