#pragma once
// The release of Pictavo: the component, its packages and programs, and the virtual scanner
// that comes with them all carry it. (The CMake project version in CMakeLists.txt says the same.)
#include <string_view>

#include "protocol/twain_records.h"

namespace Pictavo {

inline constexpr TW_UINT16 kPictavoMajorVersion = 2;
inline constexpr TW_UINT16 kPictavoMinorVersion = 10;
inline constexpr std::string_view kPictavoVersionText = "2.10";

}  // namespace Pictavo
