#pragma once
// The virtual scanner's compressed memory transfers (ICAP_COMPRESSION): JPEG for 8-bit grey
// and colour pages, CCITT Group 4 for black and white, as scanners with a document mode
// send them. The page is coded whole when its first strip is asked for and then handed out
// in runs of the buffer's size: only the coded page is held, never its pixels.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "protocol/transfer_records.h"

namespace Pictavo::Dsm::VirtualScanner {

// The compressions the scanner offers: those this build codes. The data source module on
// Windows links Windows' own libraries only, so it has no coder.
#if defined(_WIN32)
inline constexpr std::array<TW_UINT16, 1> kOfferedCompressions{TWCP_NONE};
#else
inline constexpr std::array<TW_UINT16, 3> kOfferedCompressions{TWCP_NONE, TWCP_JPEG, TWCP_GROUP4};
#endif

// How the coming page's strips are compressed: the one asked for where the page is a memory
// transfer of a pixel type it fits (JPEG: 8-bit grey or colour; Group 4: black and white),
// else TWCP_NONE. IMAGEINFO says the same, so an application sees which.
TW_UINT16 StripCompression(const ScannerSettings& settings);

// The page's rows (TWAIN's order: top first, red first, samples as the strips carry them),
// coded: a JFIF stream, or the bare Group 4 data of the rows' bits (a 0 bit coded as a white
// run). Empty when the coder fails.
class PageRows;
std::vector<std::uint8_t> CodePage(TW_UINT16 compression, const ScannerSettings& settings, PageRows& rows);

}  // namespace Pictavo::Dsm::VirtualScanner
