#pragma once
// A started SANE page handed over in strips of whole rows for TWAIN's memory transfer, as the
// device reads it: the strip reader holds a few of the device's lines, never the page, so a
// page of any size, and one of unknown height (SB-2; lines = -1, hand scanners), streams.
// Rows are top-down in TWAIN's order: lineart 1 bit (0 black unless vanilla), grey 8 bits,
// colour R G B; 16-bit samples as their high 8 bits; the samples the native page's DIB holds.
// Handled as the page reader does (dsm/sane/sane_page.h): short reads, lines with bytes beyond
// their pixels, reads that bring nothing for too long, a known height the frame does not reach
// (the missing rows are white) or exceeds (the excess is read and dropped).
// A three-pass scanner (SB-1) sends its channels one after another, so no row is complete
// before the last pass: its page is read whole through the page reader and cut into strips.
#include <sane/sane.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_stall.h"
#include "dsm/source_kit/handed_memory.h"
#include "platform/dib_layout.h"
#include "protocol/global_memory.h"
#include "protocol/transfer_records.h"

namespace Pictavo::Dsm::Sane {

// DAT_SETUPMEMXFER for a page of these parameters: at least one row, 64 KiB preferred, at
// most 16 MiB; nothing when the parameters are unusable.
std::optional<TDCSetupMemXfer> StripBufferSizes(const SANE_Parameters& parameters);

struct StripRead {
  SANE_Status status = SANE_STATUS_GOOD;  // another: the page is lost
  bool tooSmall = false;  // the buffer holds no whole row; nothing was read
  bool last = false;      // the page's last strip
};

class SaneStrips {
 public:
  // The page whose first frame the caller started; `memory` is for a three-pass page's DIB.
  SaneStrips(SaneDevice& device, bool vanilla, const HandedMemory& memory);
  SaneStrips(const SaneStrips&) = delete;
  SaneStrips& operator=(const SaneStrips&) = delete;

  // The next rows, as many as fit in `buffer`, described in `strip` (Memory left alone).
  StripRead Next(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer);

 private:
  SANE_Status Begin(const HandedMemory& memory);
  // Whether a whole line of the device waits at FLine; false at the frame's end or a failure
  // (FStatus).
  bool EnsureLine();
  void ConsumeLine() { FStart += FLineBytes; }
  // Reads the frame to its end, dropping what comes.
  void Drain();
  void PutRow(std::span<std::uint8_t> row);
  void PutWholePageRow(std::span<std::uint8_t> row) const;

  SaneDevice& FDevice;
  bool FVanilla;
  SANE_Parameters FParameters{};
  SANE_Status FStatus = SANE_STATUS_GOOD;
  std::int32_t FRowsMade = 0;
  std::size_t FRowBytes = 0;   // one TWAIN row
  std::size_t FLineBytes = 0;  // one line of the device
  // Lines as the device sends them: [FStart, FEnd) not yet taken.
  std::vector<SANE_Byte> FLines;
  std::size_t FStart = 0;
  std::size_t FEnd = 0;
  bool FFrameEnded = false;
  StallGuard FStall;
  // A three-pass page, read whole.
  std::optional<TGlobalBlock> FWholePage;
  std::optional<TGlobalLock> FWholeLock;
  Dib::Layout FWholeLayout;
};

}  // namespace Pictavo::Dsm::Sane
