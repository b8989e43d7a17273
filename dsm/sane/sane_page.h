#pragma once
// Reading one page from a started SANE scan into a packed DIB: the info header, a colour table
// (black and white for lineart, the grey ramp for grey) and the rows bottom-up, each padded to
// 4 bytes; colour as BGR. 16-bit samples are reduced to their high 8 bits: a DIB has no 16-bit
// grey. Handled on the way (backend faults, twain/SOURCE_FAULTS.md):
//   - three-pass scanners (SB-1): SANE_FRAME_RED, GREEN and BLUE, each started on its own,
//     fill the channels of one image;
//   - unknown heights (SB-2; lines = -1, hand scanners): rows are collected until the end of the
//     frame, up to kMaxImageBytes;
//   - short reads (SB-3): sane_read may hand over any number of bytes, lines are put together;
//     reads that bring nothing for kMaxStall fail the page (SB-11);
//   - lines with bytes beyond the pixels (SB-3; bytes_per_line > the pixels' bytes): cut off;
//   - a frame that ends before its announced height: the missing rows are white;
//   - parameters that make no sense (SB-4; sizes, depths, formats, frames that disagree): refused
//     before anything is allocated.
// A status other than GOOD or EOF while reading drops the page: nothing half read is handed on.
// So does memory running out on the way: std::bad_alloc is answered as SANE_STATUS_NO_MEM.
#include <sane/sane.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_stall.h"
#include "dsm/source_kit/handed_memory.h"
#include "platform/win32.h"
#include "protocol/twain_records.h"

namespace Pictavo::Dsm::Sane {

// The largest image handed over (rows of the DIB); more is refused as SANE_STATUS_NO_MEM.
constexpr std::uint64_t kMaxImageBytes = 512ull * 1024 * 1024;

// The image as the parameters announce it, for DAT_IMAGEINFO.
struct PageShape {
  TW_UINT16 pixelType = TWPT_GRAY;  // what the DIB holds (TWPT_BW, TWPT_GRAY, TWPT_RGB)
  std::int32_t width = 0;
  std::int32_t length = -1;  // -1: known only at the end of the frame
};

// The page's shape from sane_get_parameters, or nothing when they are unusable.
std::optional<PageShape> ShapeOf(const SANE_Parameters& parameters);

// The colour table of the page's DIB: chocolate's grey ramp (index 0 black) or, for vanilla,
// the other way round; lineart's two entries are its ends; none for colour.
std::vector<std::uint32_t> PageColourTable(TW_UINT16 pixelType, bool vanilla);
// The DIB's pixels per metre for a resolution in dots per inch.
std::int32_t PelsPerMetre(double dpi);

struct PageOptions {
  bool vanilla = false;  // ICAP_PIXELFLAVOR: zero is lightest
  double xDpi = 0.0;     // for the header's pixels per metre
  double yDpi = 0.0;
  std::uint64_t maxImageBytes = kMaxImageBytes;
  HandedMemory memory;  // where the page's block comes from
};

struct PageResult {
  SANE_Status status = SANE_STATUS_GOOD;  // GOOD: `dib` holds the page
  HGLOBAL dib = HGLOBAL{};
};

// Reads the page whose first frame the caller started. Starts further frames itself.
PageResult ReadPage(SaneDevice& device, const PageOptions& options);

}  // namespace Pictavo::Dsm::Sane
