#pragma once
// What a native transfer hands over, taken over by the engine: a packed DIB in a Win32 global
// block, the one form the component and OnRawData receive. A DIB in the platform's global
// memory passes as it is; a DIB in a TWAIN 2 manager's own heap block (the TWAIN Working
// Group's manager on Linux) is copied into a global block; a TIFF, which TWAIN sources on Linux
// deliver natively, is converted into a DIB. The source's block is freed once it is copied.
#include <optional>

#include "platform/win32.h"
#include "protocol/twain_memory.h"

namespace Pictavo {

// The global DIB handle to deliver (a block given as it was, or a new one), or empty for a
// block that holds neither a DIB nor a TIFF that can be read: an unusable image.
std::optional<THandle> TakeNativeImage(TW_HANDLE handle, const TTwainMemory& memory);

}  // namespace Pictavo
