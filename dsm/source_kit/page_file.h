#pragma once
// The file of a file transfer (DAT_IMAGEFILEXFER): a page written as a .bmp file or as an
// uncompressed baseline TIFF (little-endian, one strip, its resolution in dots per inch) row
// after row as the source makes them, so that no source holds the page to write it. A page
// whose height is known only at its end (hand scanners) is written too: the TIFF's directory
// comes after the rows anyway, and a BMP's rows, stored bottom-up, are turned over in the file
// once the last one came (two rows in memory, never the page).
//
// The name is the application's: the file is made exclusively under a temporary name beside it
// ("NAME.part") and takes the name only when it is whole, replacing a file or a link there
// (TWAIN applications write page after page to one name), never following a link. A failure
// leaves nothing of the page under either name, and an older file of that name as it was; a
// name that is a directory, a FIFO or a device is never written.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "protocol/transfer_records.h"

namespace Pictavo::Dsm {

struct PageFileShape {
  std::int32_t width = 0;
  std::int32_t height = -1;    // -1: known at the end of the page
  std::uint16_t bitCount = 8;  // 1, 4 or 8 (indexes into `table`), or 24 (red, green, blue)
  std::vector<std::uint32_t> table;  // 0x00RRGGBB, at most 2^bitCount entries
  std::int32_t xPelsPerMeter = 0;    // as a DIB keeps them
  std::int32_t yPelsPerMeter = 0;
};

// The bytes of one row as WriteRow takes it: the pixels packed, the first in the high bits.
std::size_t PageFileRowBytes(const PageFileShape& shape);

class PageFile {
 public:
  PageFile() = default;
  ~PageFile();  // a file not finished is removed
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Makes the temporary file; TWCC_SUCCESS, TWCC_BADVALUE for a format or shape the files do
  // not hold, TWCC_FILEWRITEERROR when the file cannot be made where the name says.
  TW_UINT16 Begin(const std::string& fileName, TW_UINT16 format, const PageFileShape& shape);
  // The next row from the top, PageFileRowBytes() long; TWCC_FILEWRITEERROR when it cannot be
  // written (a full disk, a file grown beyond what its format can address).
  TW_UINT16 WriteRow(std::span<const std::uint8_t> row);
  // After the last row (a known height: all of them): the file is completed and takes its
  // name. TWCC_SUCCESS, else nothing of it is left.
  TW_UINT16 Finish();

 private:
  TW_UINT16 Fail();
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  bool FinishBmp();
  bool FinishTiff();
  bool TurnRowsOver();

  std::string FName;
  std::string FTemporary;
  std::FILE* FStream = nullptr;
  TW_UINT16 FFormat = TWFF_BMP;
  PageFileShape FShape;
  std::size_t FRowBytes = 0;  // one row as given
  std::size_t FStride = 0;    // one row in the file (a BMP's is padded to 4 bytes)
  std::uint64_t FPixelsAt = 0;
  std::int32_t FRows = 0;     // written so far
  std::vector<std::uint8_t> FRow;  // a BMP row in the file's order
};

}  // namespace Pictavo::Dsm
