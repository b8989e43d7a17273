#pragma once
// The files of the virtual scanner's file transfers: the page's DIB written as a .bmp file, or
// as an uncompressed baseline TIFF, through the sources' page file (dsm/source_kit/page_file.h).
#include <cstddef>
#include <span>
#include <string>

#include "protocol/transfer_records.h"

namespace Pictavo::Dsm::VirtualScanner {

// TWCC_SUCCESS, or why the file could not be written whole (nothing of it is left then);
// `format` is TWFF_BMP or TWFF_TIFF.
TW_UINT16 WritePageFile(const std::string& fileName, TW_UINT16 format, std::span<const std::byte> dib);

}  // namespace Pictavo::Dsm::VirtualScanner
