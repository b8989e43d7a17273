// The two transfers besides the native one: the buffered memory transfer, strip by strip into
// buffers the engine lends, and the file transfer, in which the source writes the page to a
// file the application named. Each page is announced as a native one is (WM_TWAIN_IMAGE,
// WM_TWAIN_CANCEL, WM_TWAIN_FAILURE), with WM_TWAIN_STRIP, WM_TWAIN_FILE and
// WM_TWAIN_PROGRESS besides; a compressed memory page comes as WM_TWAIN_COMPRESSED where the
// owner takes it so.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "protocol/record_string.h"
#include "protocol/setting_tables.h"
#include "protocol/twain_messages.h"
#include "twain/compressed_page.h"
#include "twain/memory_page.h"
#include "twain/tiff_to_dib.h"
#include "twain/twain.h"

namespace Pictavo {
namespace {

// A source that keeps sending strips without a row in them would hold the loop for ever.
constexpr int kEmptyStripsInARow = 64;

// The buffer lent to the source for its strips: the application's (TWMF_APPOWNS), as a
// pointer or as a handle that the source locks itself, of the conversation's memory (the
// manager's memory functions with a TWAIN 2 manager, which the source locks it with).
class TStripBuffer {
 public:
  TStripBuffer(const TTwainMemory& memory, std::uint32_t size, bool asHandle) : FMemory(memory), FSize(size) {
    if (asHandle) {
      FHandle = FMemory.Allocate(size);
    } else {
      FBytes.resize(size);
    }
  }
  ~TStripBuffer() { FMemory.Free(FHandle); }
  TStripBuffer(const TStripBuffer&) = delete;
  TStripBuffer& operator=(const TStripBuffer&) = delete;

  bool Usable() const {
    if (FHandle == TW_HANDLE{}) return FBytes.size() == FSize;
    // A manager's heap block has no size to ask: what was allocated is what is there.
    return FMemory.KnownSize(FHandle).value_or(FSize) >= FSize;
  }
  TDCMemory Memory() {
    TDCMemory memory{};
    memory.Flags = TWMF_APPOWNS | (FHandle ? TWMF_HANDLE : TWMF_POINTER);
    memory.Length = FSize;
    memory.TheMem = FHandle ? MemRefOfHandle(FHandle) : FBytes.data();
    return memory;
  }
  // Calls take(bytes) with the strip's bytes, locked for the call where the buffer is a handle.
  template <class Take>
  void Read(std::uint32_t length, Take take) {
    if (!FHandle) return take(std::span<const std::uint8_t>(FBytes).first(length));
    const TTwainLock lock(FMemory, FHandle);
    if (lock) take(std::span<const std::uint8_t>(lock.Bytes(FSize)).first(length));
  }

 private:
  const TTwainMemory& FMemory;
  std::uint32_t FSize;
  TW_HANDLE FHandle{};
  std::vector<std::uint8_t> FBytes;
};

// The record asked with: every field but the buffer "don't care", for the source to fill.
TDCImageMemXfer StripRequest(TStripBuffer& buffer) {
  TDCImageMemXfer strip{};
  strip.Compression = TWON_DONTCARE16;
  strip.BytesPerRow = strip.Columns = strip.Rows = TWON_DONTCARE32;
  strip.XOffset = strip.YOffset = strip.BytesWritten = TWON_DONTCARE32;
  strip.Memory = buffer.Memory();
  return strip;
}

}  // namespace

void TTwain::PageFailed(bool sourceRefused) {
  // The source's reason, for LastConditionCode, where it refused a request.
  if (sourceRefused) NoteCondition();
  FPageLost = true;
  Notify(WM_TWAIN_FAILURE, 0);
}

void TTwain::NegotiateTransfer() {
  FTransferUsed = xfNative;
  FCompressionUsed = cpNone;
  const auto wanted = kTransferTable.ToTwain(FXferMech);
  if (!wanted || *wanted == TWSX_NATIVE) return;  // TWAIN's default: nothing to ask
  // A source that cannot is scanned natively; the application learns it from TransferUsed().
  if (!SetCapaSilently(ICAP_XFERMECH, TWTY_UINT16, *wanted)) return;
  FTransferUsed = FXferMech;
  // Strips unless tiles were asked for; a source without tiles gives strips all the same.
  if (FTransferUsed == xfMemory && FTransferOptions.Tiles) SetCapaSilently(ICAP_TILES, TWTY_BOOL, 1);
  NegotiateCompression();
}

void TTwain::NegotiateCompression() {
  FChocolate = true;
  // Only a memory transfer's strips are compressed here: a file's format says how its file is
  // made, and a native page is a DIB.
  if (FTransferUsed != xfMemory) return;
  std::optional<TW_UINT32> wanted = kCompressionTable.ToTwain(FCompression);
  if (!wanted) return;  // the source's own, which TWAIN makes none
  // A page must have somewhere to go: an owner that takes pages only as DIBs asks for no
  // compression this build cannot decode, and gets the page uncompressed instead.
  if (*wanted != TWCP_NONE && FTransferOptions.AssemblePages && !FCompressedPagesTaken &&
      !CompressedPageDecodable(FCompression)) {
    wanted = TWCP_NONE;
  }
  // A source that refuses sends its strips uncompressed; the application learns it from
  // CompressionUsed().
  if (!SetCapaSilently(ICAP_COMPRESSION, TWTY_UINT16, *wanted) || *wanted == TWCP_NONE) return;
  FCompressionUsed = FCompression;
  // A Group 4 page's TIFF says which of its two colours 0 is: the source's pixel flavour
  // (TWAIN's default, chocolate, where it has none).
  if (FCompressionUsed == cpGroup4) FChocolate = PixelFlavor() != pfVanilla;
}

bool TTwain::PageImageInfo(TDCImageInfo& info) {
  if (FPageNumber <= 1) {
    info = FFirstPageInfo;
    return true;
  }
  // Each page has its own size; in state 6 the source describes the coming one.
  info = TDCImageInfo{};
  return CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) == TWRC_SUCCESS;
}

void TTwain::GetMemoryImage() {
  TDCImageInfo info{};
  TDCSetupMemXfer setup{};
  // The failures before the first strip leave the source in state 6, where MSG_ENDXFER drops
  // the page; after it, in state 7, MSG_ENDXFER ends it. The loop sends it either way.
  if (!PageImageInfo(info) || CallSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
    PageFailed(true);
    return;
  }
  const std::optional<std::uint32_t> bufferSize = ChooseStripBufferSize(setup);
  TMemoryPageColours colours;
  if (info.PixelType == TWPT_PALETTE) {
    TDCPalette8 palette{};
    if (CallSource(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) == TWRC_SUCCESS) colours.Palette = palette;
  }
  // Each page says how its strips come, whatever was asked.
  const TPctCompression compression = info.Compression == TWCP_NONE ? cpNone : DeliveredCompression(info.Compression);
  FCompressionUsed = compression;
  TMemoryPage page(info, colours, FTransferOptions.AssemblePages);
  if (!bufferSize || !page.Refusal().empty()) {
    PageFailed(false);
    return;
  }
  TStripBuffer buffer(FMemory, *bufferSize, FTransferOptions.BufferHandles);
  if (!buffer.Usable()) {
    PageFailed(false);
    return;
  }
  NotifyProgress(0, page.TotalBytes());
  for (int empty = 0; empty < kEmptyStripsInARow;) {
    TDCImageMemXfer strip = StripRequest(buffer);
    const TW_UINT16 result = CallSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
    if (result == TWRC_CANCEL) {
      FPageCancelled = true;
      Notify(WM_TWAIN_CANCEL, 0);
      return;
    }
    if (result != TWRC_SUCCESS && result != TWRC_XFERDONE) {
      PageFailed(result == TWRC_FAILURE);
      return;
    }
    // The strip is held against the page before a byte of it is read (source fault SF-10).
    if (!page.Check(strip, *bufferSize).empty()) break;
    empty = page.Empty(strip) ? empty + 1 : 0;
    buffer.Read(strip.BytesWritten, [&](std::span<const std::uint8_t> bytes) {
      const TPctStrip report{FPageNumber,   &info,      strip.Compression, strip.XOffset, strip.YOffset,
                             strip.Columns, strip.Rows, strip.BytesPerRow, bytes,         page.Colours()};
      Notify(WM_TWAIN_STRIP, 0, reinterpret_cast<LPARAM>(&report));
      page.Accept(strip, bytes);
    });
    if (result != TWRC_XFERDONE) {
      NotifyProgress(page.DoneBytes(), page.TotalBytes());
    } else {
      // The last strip came before every row had (source fault SF-10): the page is not whole.
      if (!page.Complete()) break;
      HGLOBAL dib{};
      std::vector<std::uint8_t> file;
      if (FTransferOptions.AssemblePages && compression != cpNone) {
        // The compressed page's file; one that does not make one, or that does not decode
        // for an owner that takes DIBs only, is a failed page (source fault SF-11).
        file = page.TakeCompressed();
        // Decoded, the page takes the ramp from black at 0 whatever the pixel flavour, as every
        // memory page's DIB does (TMemoryPageColours): its TIFF is then made BlackIsZero.
        const bool chocolate = FChocolate || !FCompressedPagesTaken;
        if (!MakeCompressedPageFile(compression, info, chocolate, file).empty()) break;
        if (!FCompressedPagesTaken && !(dib = DecodeCompressedPage(compression, file, info, kMostTiffBytes))) break;
      } else if (FTransferOptions.AssemblePages) {
        dib = page.TakeDib();
        if (!dib) break;
      }
      // A page of unknown height is as long as the rows that came.
      NotifyProgress(page.DoneBytes(), page.TotalBytes() < 0 ? page.DoneBytes() : page.TotalBytes(), true);
      ++FPagesTransferred;
      // Without assembly the strips were the page.
      if (dib) {
        Notify(WM_TWAIN_IMAGE, HandleValue(dib));
      } else if (!file.empty()) {
        const TPctCompressedPage report{FPageNumber, &info, compression, file};
        Notify(WM_TWAIN_COMPRESSED, 0, reinterpret_cast<LPARAM>(&report));
      }
      return;
    }
  }
  PageFailed(false);  // a strip that did not fit, or a page that did not come whole
}

std::string TransferFileName(const std::string& pattern, std::uint32_t page) {
  const std::size_t at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(page) + pattern.substr(at + 2);
}

void TTwain::GetFileImage() {
  const std::string fileName = TransferFileName(FTransferOptions.FileName, FPageNumber);
  TDCSetupFileXfer setup{};
  setup.Format = FTransferOptions.FileFormat;
  // A name the record cannot hold, or a file or format the source refuses: no page.
  if (fileName.empty() || !StoreWholeRecordString(setup.FileName, fileName) ||
      CallSource(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) != TWRC_SUCCESS) {
    PageFailed(!fileName.empty() && RecordString(setup.FileName) == fileName);
    return;
  }
  NotifyProgress(0, -1);
  switch (CallSource(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr)) {
    case TWRC_XFERDONE: {
      std::error_code error;
      const auto size = std::filesystem::file_size(fileName, error);
      // A source that says it wrote the file but left none has transferred nothing.
      if (error) {
        PageFailed(false);
        return;
      }
      ++FPagesTransferred;
      NotifyProgress(static_cast<std::int64_t>(size), static_cast<std::int64_t>(size), true);
      Notify(WM_TWAIN_FILE, 0, reinterpret_cast<LPARAM>(fileName.c_str()));
      return;
    }
    case TWRC_CANCEL:
      FPageCancelled = true;
      Notify(WM_TWAIN_CANCEL, 0);
      return;
    default:
      PageFailed(true);
      return;
  }
}

}  // namespace Pictavo
