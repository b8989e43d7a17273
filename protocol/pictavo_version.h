#pragma once
// The release of Pictavo: the component, its packages and programs, and the virtual scanner
// that comes with them all carry it. The one place it is kept: the CMake project (and so the
// installed package's version) reads it from here.
#include <string_view>

#include "protocol/twain_records.h"

namespace Pictavo {

inline constexpr TW_UINT16 kPictavoMajorVersion = 2;
inline constexpr TW_UINT16 kPictavoMinorVersion = 10;
inline constexpr std::string_view kPictavoVersionText = "2.10";

}  // namespace Pictavo
