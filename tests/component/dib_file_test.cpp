// SaveDibToBmpFile: the DIB OnRawData hands over, as a .bmp file byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "component/pictavo.h"
#include "protocol/global_memory.h"
#include "tests/support/dib_builder.h"
#include "tests/support/scratch_directory.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;

// Binary mode keeps the bytes as they are, where text mode on Windows would translate line ends. A
// file that cannot be opened gives an empty vector.
std::vector<unsigned char> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SaveDibToBmpFileTest, WritesTheDibBehindABitmapFileHeader) {
  ScratchDirectory dir{"dib-file"};
  // Three colours in the table and rows of 3 bytes padded to 4: with a 40-byte header that is 40 +
  // 12 + 8 = 60 bytes of DIB and a file of 74.
  DibDescription grey = MakeDibDescription(3, 2, 8, {0, 1, 2, 2, 1, 0});
  grey.table = ColourRamp(3, 0x7F7F7F);
  grey.clrUsed = 3;
  const std::vector<std::byte> dib = BuildDib(grey);
  const HGLOBAL handle = DibToGlobal(dib);
  const auto file = dir / "page.bmp";
  ASSERT_TRUE(SaveDibToBmpFile(HandleValue(handle), file.string()));
  const std::vector<unsigned char> bytes = FileBytes(file);
  // Fatal, because the checks below index into the bytes. A BITMAPFILEHEADER takes 14 of them.
  ASSERT_EQ(bytes.size(), 14 + dib.size());
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // The header's file size, little-endian at offset 2, covers the whole file and not just the DIB.
  EXPECT_EQ(bytes[2] | bytes[3] << 8 | bytes[4] << 16 | bytes[5] << 24, static_cast<int>(bytes.size()));
  EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bytes.begin() + 14,
                         [](std::byte a, unsigned char b) { return a == std::byte{b}; }))
      << "the DIB as it is";
  EXPECT_NE(GlobalSize(handle), 0u) << "the DIB stays the caller's";
  GlobalFree(handle);
}

TEST(SaveDibToBmpFileTest, NoDibOrNoFileLeavesNothing) {
  ScratchDirectory dir{"dib-file"};
  // A header that claims more rows than its block holds.
  std::vector<std::byte> dib = BuildDib(MakeDibDescription(3, 2, 24, {1, 2, 3, 4, 5, 6}));
  // The low byte of biHeight turns 2 rows into 200. At 12 bytes a row that claims 2400 bytes of
  // pixels where the block has 24.
  dib[8] = std::byte{200};  // biHeight
  const HGLOBAL cut = DibToGlobal(dib);
  EXPECT_FALSE(SaveDibToBmpFile(HandleValue(cut), (dir / "cut.bmp").string()));
  EXPECT_FALSE(SaveDibToBmpFile(0, (dir / "none.bmp").string()));
  const HGLOBAL whole = DibToGlobal(BuildDib(MakeDibDescription(3, 2, 24, {1, 2, 3, 4, 5, 6})));
  // The directory does not exist, so the file cannot be created even though the DIB is good.
  EXPECT_FALSE(SaveDibToBmpFile(HandleValue(whole), (dir / "missing" / "page.bmp").string()));
  EXPECT_TRUE(dir.Files().empty());
  GlobalFree(cut);
  GlobalFree(whole);
}

}  // namespace
}  // namespace Pictavo::Test
