#pragma once
// The files of the virtual scanner's file transfers: the page's DIB written as a .bmp file, or
// as an uncompressed baseline TIFF (one strip, its resolution in dots per inch).
#include <cstddef>
#include <span>
#include <string>

#include "protocol/transfer_records.h"

namespace Pictavo::Dsm::VirtualScanner {

// False when the file cannot be written whole (what was written is removed); `format` is
// TWFF_BMP or TWFF_TIFF.
bool WritePageFile(const std::string& fileName, TW_UINT16 format, std::span<const std::byte> dib);

}  // namespace Pictavo::Dsm::VirtualScanner
