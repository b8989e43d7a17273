#pragma once
// A TIFF as the native transfer of a TWAIN source on Linux carries it, converted into a packed
// DIB in a new Win32 global block: bi-level and grey as 1 and 8-bit DIBs with a grey table,
// palette images as indexed DIBs, RGB as 24 bits, anything else libtiff reads as 24-bit RGB;
// the resolution is kept. Only the first image of the file is taken.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/win32.h"

namespace Pictavo {

// Does the block start like a TIFF ("II*\0" or "MM\0*")?
bool LooksLikeTiff(std::span<const std::uint8_t> start);

// The bytes a TIFF claims to span, from its header, its first directory and the strips or
// tiles it names, for a block whose size nobody can tell (the caller vouches for what the
// file declares); empty for a header or directory that makes no sense. At most kMostTiffBytes.
constexpr std::uint64_t kMostTiffBytes = std::uint64_t{1} << 31;
std::optional<std::size_t> DeclaredTiffSize(const std::uint8_t* data);

// The new global block, or nil for a TIFF that cannot be read or where libtiff cannot be
// loaded (on Windows, always: sources there deliver DIBs).
HGLOBAL TiffToDib(std::span<const std::uint8_t> tiff);

}  // namespace Pictavo
