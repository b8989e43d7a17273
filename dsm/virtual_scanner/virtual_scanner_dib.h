#pragma once
// The native transfer's image: the scanned chart turned by the orientation and converted to the
// pixel type and bit depth, as a packed DIB in a global memory block (a 40-byte info header, a
// colour table for 1, 4 and 8 bits, then the rows bottom-up, each padded to 4 bytes).
//
// Colour tables: black and white for 1 bit; the grey ramp for GRAY; for PALETTE the 16 colours
// of the standard VGA palette (4 bits), or a 6x6x6 colour cube and 40 greys (8 bits). A vanilla
// pixel flavour inverts the samples of BW and GRAY images against that same table.
#include <cstdint>

#include "dsm/source_kit/handed_memory.h"
#include "dsm/virtual_scanner/virtual_scanner_chart.h"
#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "platform/win32.h"

namespace Pictavo::Dsm::VirtualScanner {

std::uint16_t BitsPerPixel(const ScannerSettings& settings);
// The bytes of the DIB for these settings: header, colour table and rows.
std::uint64_t DibSize(const ScannerSettings& settings);

// The chart must have the frame's size as it lies on the bed (ImageGeometry::scanWidth and
// scanLength). Returns 0 when the block cannot be allocated.
HGLOBAL BuildDib(const Canvas& chart, const ScannerSettings& settings, const HandedMemory& memory);

}  // namespace Pictavo::Dsm::VirtualScanner
