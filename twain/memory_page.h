#pragma once
// One page of a buffered memory transfer, put together from its strips or tiles. Everything a
// source says about a strip is outside input: Check() holds it against the page's image
// information and the buffer it was written into before Accept() copies a byte, and a page is
// complete only when its strips have covered every pixel once.
//
// With Assemble the page becomes a packed DIB (bottom-up, rows padded to 4 bytes, the colour
// table of its pixel type) like a native transfer's, or for a JPEG or Group 4 page the bytes of
// its strips one after the other (bounded by what a page of its size can hold); without it
// nothing of the page is held, and the strips are all there is.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dib_layout.h"
#include "platform/win32.h"
#include "protocol/global_memory.h"
#include "protocol/transfer_records.h"

namespace Pictavo {

// The page's colours for indexed DIBs: a palette image's TW_PALETTE8. Black-and-white and grey
// pages get the ramp from black at 0 to white, as a native page's DIB has it whatever the pixel
// flavour: the samples are the source's, so every mechanism gives the same pixels.
struct TMemoryPageColours {
  std::optional<TDCPalette8> Palette;
};

class TMemoryPage {
 public:
  // Largest height of a page whose source cannot tell it beforehand (an unending hand scan
  // must end somewhere).
  static constexpr std::uint32_t kMaxUnknownRows = 1u << 18;

  // An empty reason: the page can be transferred. Otherwise why not (the information describes
  // no image this system takes, or too large a one).
  TMemoryPage(const TDCImageInfo& info, const TMemoryPageColours& colours, bool assemble);
  ~TMemoryPage();
  TMemoryPage(const TMemoryPage&) = delete;
  TMemoryPage& operator=(const TMemoryPage&) = delete;
  std::string_view Refusal() const { return FRefusal; }

  // Whether the strip the source described fits the page and the buffer of bufferLength bytes
  // it was written into; the reason why not otherwise.
  std::string_view Check(const TDCImageMemXfer& strip, std::uint32_t bufferLength) const;
  // Takes a strip Check() passed; `data` holds its BytesWritten bytes.
  void Accept(const TDCImageMemXfer& strip, std::span<const std::uint8_t> data);
  // Whether a strip moves nothing (a stall, if it repeats).
  bool Empty(const TDCImageMemXfer& strip) const;
  // Every pixel has come (for a page of unknown height: at least one row; for a compressed
  // page: at least a byte).
  bool Complete() const;
  // A compressed page's bytes once complete (with Assemble), handed over; empty otherwise.
  std::vector<std::uint8_t> TakeCompressed();
  // The bytes the page holds once complete, -1 while unknown.
  std::int64_t TotalBytes() const;
  std::int64_t DoneBytes() const { return FDoneBytes; }
  // The finished page as a packed DIB's global block (the caller owns it), or 0 when it could
  // not be made. Only with Assemble and once Complete().
  HGLOBAL TakeDib();
  // The colour of each sample value of a page of up to 8 bits (0x00RRGGBB); empty beyond.
  const std::vector<std::uint32_t>& Colours() const { return FColourTable; }

 private:
  bool Indexed() const { return FBitsPerPixel <= 8; }
  std::vector<std::uint32_t> ColourTable() const;
  std::vector<std::uint32_t> FColourTable;
  bool AllocateDib(std::uint32_t height);
  void CopyRow(std::span<const std::uint8_t> source, std::uint32_t xOffset, std::uint32_t columns,
               std::span<std::uint8_t> target) const;

  TDCImageInfo FInfo;
  TMemoryPageColours FColours;
  bool FAssemble;
  std::string_view FRefusal;
  std::uint32_t FWidth = 0;
  std::optional<std::uint32_t> FHeight;  // none: the source cannot tell it yet
  std::uint16_t FBitsPerPixel = 0;
  std::uint16_t FCompression = TWCP_NONE;
  std::uint64_t FPixelsCovered = 0;
  std::uint32_t FRowsSoFar = 0;  // unknown height: the rows taken, in order
  std::int64_t FDoneBytes = 0;
  // The assembled page: the DIB while the height is known, else its rows top-down, each
  // padded as the DIB pads them, until the last has come.
  HGLOBAL FDib{};  // ours until TakeDib() hands it over
  Dib::Layout FLayout;
  std::vector<std::uint8_t> FRows;
  std::uint64_t FMostCompressedBytes = 0;
  std::vector<std::uint8_t> FCompressedBytes;
  bool FOutOfMemory = false;  // the compressed page's bytes found no room
};

// The buffer size to lend the source for its strips: its preferred size within its minimum and
// maximum, a sound default where it prefers none; nothing when its minimum is beyond what an
// application lends.
std::optional<std::uint32_t> ChooseStripBufferSize(const TDCSetupMemXfer& setup);

// A page's resolution (dots per inch, as IMAGEINFO gives it) as a DIB header's pixels per
// metre; 0 for none.
std::int32_t PelsPerMetre(TTWFix32 dpi);

}  // namespace Pictavo
