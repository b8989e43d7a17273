/*
 * Writes one page, row by row, to an uncompressed BMP or TIFF file. Begin checks the shape,
 * creates a temporary file and reserves room for the headers; WriteRow adds rows from the top
 * down; Finish writes the headers, now that the row count is known, and publishes the file under
 * its real name. FStream tells whether a page is open: Begin needs it null, WriteRow and Finish
 * need it set, and otherwise they answer TWCC_SEQERROR. A failure while writing discards the
 * temporary file and closes the page to further rows.
 */
#include "dsm/source_kit/page_file.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "dsm/source_kit/page_file_os.h"
#include "platform/dib_layout.h"
#include "platform/dib_writer.h"
#include "platform/pixel_runs.h"

namespace Pictavo::Dsm {
namespace {

// Both formats address their bytes with 32 bits.
constexpr std::uint64_t kLargestFile = std::numeric_limits<std::uint32_t>::max();
// Byte order mark, the number 42 and the directory's offset. The pixels follow at once, since the
// directory goes behind them.
constexpr std::size_t kTiffHeaderSize = 8;
constexpr std::int32_t kLargestSide = 1 << 20;  // pixels: far beyond any scanner

// Low byte first, as BMP and the TIFF mark "II" require; bits above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// What the colour table of an indexed page makes of it in a TIFF: the grey ramp either way
// round is a grey image, any other table a palette.
enum class TiffColours { BlackIsZero, WhiteIsZero, Palette };

// A grey TIFF carries no colour table, so grey is chosen only for a full table that matches the
// ramp exactly. With 4 bits, entry i must be i * 17 in each channel: 0x000000, 0x111111, up to
// 0xFFFFFF.
TiffColours TiffColoursOf(const PageFileShape& shape) {
  const std::size_t count = shape.table.size();
  const auto ramp = [&](bool rising) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t step = count == 1 ? 0 : static_cast<std::uint32_t>(i * 255 / (count - 1));
      const std::uint32_t level = rising ? step : 255 - step;
      if (shape.table[i] != level * 0x010101u) return false;
    }
    return true;
  };
  if (count == std::size_t{1} << shape.bitCount && ramp(true)) return TiffColours::BlackIsZero;
  if (count == std::size_t{1} << shape.bitCount && ramp(false)) return TiffColours::WhiteIsZero;
  return TiffColours::Palette;
}

}  // namespace

// Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
std::size_t PageFileRowBytes(const PageFileShape& shape) {
  return (static_cast<std::size_t>(std::max(shape.width, 0)) * shape.bitCount + 7) / 8;
}

PageFile::~PageFile() {
  if (FStream != nullptr) DiscardPageFile(std::exchange(FStream, nullptr), FTemporary);
}

// Gives up the page. Callers that refuse for another reason than writing ignore this result and
// return their own code.
TW_UINT16 PageFile::Fail() {
  if (FStream != nullptr) DiscardPageFile(std::exchange(FStream, nullptr), FTemporary);
  return TWCC_FILEWRITEERROR;
}

// A height of -1 means that the number of rows is not known until Finish. An indexed page may
// bring a table shorter than its bit depth allows, but not an empty one.
TW_UINT16 PageFile::Begin(const std::string& fileName, TW_UINT16 format, const PageFileShape& shape) {
  if (FStream != nullptr) return TWCC_SEQERROR;
  const bool indexed = shape.bitCount == 1 || shape.bitCount == 4 || shape.bitCount == 8;
  if ((format != TWFF_BMP && format != TWFF_TIFF) || (!indexed && shape.bitCount != 24) ||
      (indexed && (shape.table.empty() || shape.table.size() > (std::size_t{1} << shape.bitCount))) ||
      (!indexed && !shape.table.empty()) || shape.width <= 0 || shape.width > kLargestSide ||
      shape.height < -1 || shape.height == 0 || shape.height > kLargestSide) {
    return TWCC_BADVALUE;
  }
  FFormat = format;
  FShape = shape;
  FRowBytes = PageFileRowBytes(shape);
  FStride = format == TWFF_BMP ? static_cast<std::size_t>(Dib::RowStride(static_cast<std::uint64_t>(shape.width), shape.bitCount))
                               : FRowBytes;
  FPixelsAt = format == TWFF_BMP ? Dib::kFileHeaderSize + Dib::kInfoHeaderSize + shape.table.size() * Dib::kRgbQuadSize
                                 : kTiffHeaderSize;
  // A page whose size is known and too large for the format is refused before a byte is read.
  if (shape.height > 0 && FPixelsAt + std::uint64_t{FStride} * static_cast<std::uint64_t>(shape.height) > kLargestFile - 4096) {
    return TWCC_BADVALUE;
  }
  if (fileName.empty() || !MayReplace(fileName)) return TWCC_FILEWRITEERROR;
  FName = fileName;
  FTemporary = fileName + ".part";
  FRows = 0;
  // Sized to the stride and zeroed here, so the padding behind FRowBytes stays zero in each BMP
  // row.
  FRow.assign(FStride, 0);
  FStream = CreatePageFile(FTemporary);
  if (FStream == nullptr) return TWCC_FILEWRITEERROR;
  // The headers are written at the end, when every size is known; until then, zeros.
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(FPixelsAt), 0);
  // This also leaves the stream at FPixelsAt, where the TIFF branch of WriteRow starts appending
  // without a seek.
  if (!WriteAt(0, zeros)) return Fail();
  return TWCC_SUCCESS;
}

// The seek is also what allows a write after a read on the same stream, as TurnRowsOver does.
bool PageFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  return SeekPageFile(FStream, offset) && std::fwrite(bytes.data(), 1, bytes.size(), FStream) == bytes.size();
}

TW_UINT16 PageFile::WriteRow(std::span<const std::uint8_t> row) {
  if (FStream == nullptr) return TWCC_SEQERROR;
  // A short row or one too many ends the page; in a longer row the bytes past FRowBytes are
  // ignored.
  if (row.size() < FRowBytes || (FShape.height > 0 && FRows >= FShape.height)) {
    Fail();
    return TWCC_BADVALUE;
  }
  const std::uint64_t end = FPixelsAt + std::uint64_t{FStride} * static_cast<std::uint64_t>(FRows + 1);
  // For an unknown height this is the only size check. The largest TIFF tail, for an 8-bit
  // palette, is 1 + 162 + 22 + 1536 = 1721 bytes, well within the 4096.
  if (end > kLargestFile - 4096 || FRows >= kLargestSide) return Fail();  // room left for the TIFF's directory
  if (FFormat == TWFF_TIFF) {
    if (std::fwrite(row.data(), 1, FRowBytes, FStream) != FRowBytes) return Fail();
    ++FRows;
    return TWCC_SUCCESS;
  }
  // BMP: blue first, padded; bottom-up, so a known height places each row where it belongs, an
  // unknown one writes them top-down and turns them over at the end.
  if (FShape.bitCount == 24) {
    Pixels::SwapRedAndBlue(FRow.data(), row.data(), FRowBytes / 3);
  } else {
    std::copy_n(row.begin(), FRowBytes, FRow.begin());
  }
  // With a height of 3 the rows go to places 2, 1, 0; with an unknown height to 0, 1, 2.
  const std::int32_t place = FShape.height > 0 ? FShape.height - 1 - FRows : FRows;
  if (!WriteAt(FPixelsAt + std::uint64_t{FStride} * static_cast<std::uint64_t>(place), FRow)) return Fail();
  ++FRows;
  return TWCC_SUCCESS;
}

TW_UINT16 PageFile::Finish() {
  if (FStream == nullptr) return TWCC_SEQERROR;
  if (FRows == 0 || (FShape.height > 0 && FRows != FShape.height)) {
    Fail();
    return TWCC_BADVALUE;  // a page without all its rows is no file
  }
  if (!(FFormat == TWFF_BMP ? FinishBmp() : FinishTiff())) return Fail();
  // FStream is cleared before publishing, so the destructor does not discard the file afterwards.
  if (!PublishPageFile(std::exchange(FStream, nullptr), FTemporary, FName)) return TWCC_FILEWRITEERROR;
  return TWCC_SUCCESS;
}

// Swaps rows in place from the outside in: of 5 rows, 0 and 4, then 1 and 3, while row 2 stays.
// FRow can serve as a buffer because no more rows come.
bool PageFile::TurnRowsOver() {
  std::vector<std::uint8_t> other(FStride);
  for (std::int32_t top = 0, bottom = FRows - 1; top < bottom; ++top, --bottom) {
    const std::uint64_t topAt = FPixelsAt + std::uint64_t{FStride} * static_cast<std::uint64_t>(top);
    const std::uint64_t bottomAt = FPixelsAt + std::uint64_t{FStride} * static_cast<std::uint64_t>(bottom);
    if (!SeekPageFile(FStream, topAt) || std::fread(FRow.data(), 1, FStride, FStream) != FStride) return false;
    if (!SeekPageFile(FStream, bottomAt) || std::fread(other.data(), 1, FStride, FStream) != FStride) return false;
    if (!WriteAt(topAt, other) || !WriteAt(bottomAt, FRow)) return false;
  }
  return true;
}

bool PageFile::FinishBmp() {
  if (FShape.height < 0 && !TurnRowsOver()) return false;
  Dib::InfoHeader header;
  header.width = FShape.width;
  // The rows counted, as FShape.height may be -1; positive, which in a BMP means bottom-up.
  header.height = FRows;
  header.bitCount = FShape.bitCount;
  header.colorsUsed = static_cast<std::uint32_t>(FShape.table.size());
  header.xPelsPerMeter = FShape.xPelsPerMeter;
  header.yPelsPerMeter = FShape.yPelsPerMeter;
  std::vector<std::byte> head(static_cast<std::size_t>(FPixelsAt));
  const auto info = std::span(head).subspan(Dib::kFileHeaderSize);
  if (!Dib::WriteInfo(info, header, FShape.table)) return false;
  const std::uint64_t dibSize = FPixelsAt - Dib::kFileHeaderSize + std::uint64_t{FStride} * static_cast<std::uint64_t>(FRows);
  const auto file = Dib::BmpFileHeader(dibSize, FPixelsAt - Dib::kFileHeaderSize);
  std::copy(file.begin(), file.end(), head.begin());
  return WriteAt(0, std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
}

// After the rows: the directory with what lies beyond it (bits per sample, resolutions,
// colour map); then the header points at it.
bool PageFile::FinishTiff() {
  const auto width = static_cast<std::uint32_t>(FShape.width);
  const auto height = static_cast<std::uint32_t>(FRows);
  const std::uint16_t bits = FShape.bitCount;
  const bool rgb = bits == 24;
  const TiffColours colours = rgb ? TiffColours::BlackIsZero : TiffColoursOf(FShape);
  const bool palette = colours == TiffColours::Palette;
  const std::uint64_t pixelsEnd = FPixelsAt + std::uint64_t{FRowBytes} * height;
  std::vector<std::uint8_t> out;
  // For example, 3 rows of 1 byte end at 8 + 3 = 11, so one zero is added and the directory starts
  // at 12.
  if (pixelsEnd % 2 != 0) out.push_back(0);  // the directory starts on a word
  const std::uint64_t ifd = pixelsEnd + out.size();
  // Must equal the number of entry calls below, whose tags TIFF wants in ascending order.
  const std::uint16_t entries = palette ? 13 : 12;
  const std::uint64_t extra = ifd + 2 + std::uint64_t{entries} * 12 + 4;
  // These offsets must match the order and sizes of what is appended after the directory. With ifd
  // 12 and 12 entries, extra is 12 + 2 + 144 + 4 = 162, so the resolutions lie at 168 and 176.
  const std::uint64_t bitsAt = extra, xResAt = bitsAt + 6, yResAt = xResAt + 8, mapAt = yResAt + 8;
  Put16(out, entries);
  const auto entry = [&out](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint64_t value) {
    Put16(out, tag);
    Put16(out, type);
    Put32(out, count);
    Put32(out, static_cast<std::uint32_t>(value));
  };
  constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
  const std::uint32_t photometric = rgb ? 2 : colours == TiffColours::Palette ? 3 : colours == TiffColours::WhiteIsZero ? 0 : 1;
  entry(256, kLong, 1, width);                                    // ImageWidth
  entry(257, kLong, 1, height);                                   // ImageLength
  // Three shorts do not fit the entry's four value bytes, so RGB stores their offset; a single one
  // is stored in place.
  entry(258, kShort, rgb ? 3 : 1, rgb ? bitsAt : bits);           // BitsPerSample
  entry(259, kShort, 1, 1);                                       // Compression: none
  entry(262, kShort, 1, photometric);                             // PhotometricInterpretation
  entry(273, kLong, 1, FPixelsAt);                                // StripOffsets
  entry(277, kShort, 1, rgb ? 3 : 1);                             // SamplesPerPixel
  entry(278, kLong, 1, height);                                   // RowsPerStrip
  entry(279, kLong, 1, std::uint64_t{FRowBytes} * height);       // StripByteCounts
  entry(282, kRational, 1, xResAt);                               // XResolution
  entry(283, kRational, 1, yResAt);                               // YResolution
  entry(296, kShort, 1, 2);                                       // ResolutionUnit: inch
  if (palette) entry(320, kShort, 3u << bits, mapAt);             // ColorMap
  Put32(out, 0);  // no further directory
  // Written for grey and palette pages too, which keeps the offsets behind it the same.
  for (int i = 0; i < 3; ++i) Put16(out, 8);
  // Pixels per metre to dots per inch: metres * 10000 / 254.
  Put32(out, static_cast<std::uint32_t>(std::max(FShape.xPelsPerMeter, 0)) * 254);
  // 11811 pixels per metre gives 2999994 / 10000, about 300 dots per inch.
  Put32(out, 10000);
  Put32(out, static_cast<std::uint32_t>(std::max(FShape.yPelsPerMeter, 0)) * 254);
  Put32(out, 10000);
  if (palette) {
    // The map needs all 2^bits entries per channel, so a shorter table is filled up with black.
    const std::size_t count = std::size_t{1} << bits;
    for (int channel = 2; channel >= 0; --channel) {  // all reds, then greens, then blues
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour = i < FShape.table.size() ? FShape.table[i] : 0;
        // Times 257 spreads 8 bits over 16: 0xFF becomes 0xFFFF, 0x80 becomes 0x8080.
        Put16(out, ((colour >> (8 * channel)) & 0xFF) * 257);
      }
    }
  }
  std::vector<std::uint8_t> header{'I', 'I', 42, 0};
  Put32(header, static_cast<std::uint32_t>(ifd));
  return WriteAt(pixelsEnd, out) && WriteAt(0, header);
}

}  // namespace Pictavo::Dsm
