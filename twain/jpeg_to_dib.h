#pragma once
// A JPEG (JFIF) stream, as a source's compressed memory transfer delivers a page, decoded into a
// packed DIB in a new Win32 global block: one-channel JPEG as an 8-bit DIB with the grey ramp,
// everything else as 24 bits; the JFIF density becomes the resolution. Only where this build
// has libjpeg (Linux); elsewhere nothing is decoded.
#include <cstdint>
#include <span>

#include "platform/win32.h"

namespace Pictavo {

// Whether JpegToDib decodes anything in this build.
bool JpegDecoderAvailable();

// The new global block, or nil for a stream that cannot be decoded (or a DIB beyond
// mostBytes).
HGLOBAL JpegToDib(std::span<const std::uint8_t> jpeg, std::uint64_t mostBytes);

}  // namespace Pictavo
