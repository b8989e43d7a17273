#pragma once
// A compressed memory transfer's page, once its strips are all in: made into the file an
// application stores or shows (a JPEG stream as it is, CCITT Group 4 data wrapped in a TIFF),
// and decoded into a DIB for an application that takes pages as DIBs.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/win32.h"
#include "protocol/setting_types.h"
#include "protocol/transfer_records.h"

namespace Pictavo {

// The TWAIN compression (TWCP_*) of a page this system delivers compressed; cpUnknown for
// every other.
TPctCompression DeliveredCompression(std::uint16_t twcp);

// The page's file from the bytes its strips carried; empty reason when it is one, else why
// not (the bytes are outside input: a JPEG must start as one, a TIFF's offsets must fit).
// `chocolate`: the source's samples have 0 for black (TWPF_CHOCOLATE), which the TIFF's
// photometric says (BlackIsZero, else WhiteIsZero).
std::string_view MakeCompressedPageFile(TPctCompression compression, const TDCImageInfo& info, bool chocolate,
                                        std::vector<std::uint8_t>& bytes);

// Whether this build decodes pages of this compression into DIBs.
bool CompressedPageDecodable(TPctCompression compression);
// The page's file decoded into a new packed DIB, nil when it cannot be (or its DIB would pass
// mostBytes). A JPEG stream that gives no resolution takes the page's (`info`), as the
// uncompressed page's DIB would have it.
HGLOBAL DecodeCompressedPage(TPctCompression compression, std::span<const std::uint8_t> file, const TDCImageInfo& info,
                             std::uint64_t mostBytes);

}  // namespace Pictavo
