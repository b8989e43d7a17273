#pragma once
// Resources of a package module, found by type and name as FindResource finds them. On
// Windows they are the module's real resources. On Linux each package embeds a table of the
// same bytes and exports a lookup named "<package>_FindResource" (for libPDPictavo.so:
// "PDPictavo_FindResource"), which the loader finds with GetProcAddress.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace Pictavo::Ide {

// Resource types by their Win32 numbers.
enum class TResourceType : std::uint16_t {
  Bitmap = 2,     // RT_BITMAP (a packed DIB: the .bmp file without its file header)
  Icon = 3,       // RT_ICON
  RCData = 10,    // RT_RCDATA
  GroupIcon = 14, // RT_GROUP_ICON
  Version = 16,   // RT_VERSION
};

// One entry of an embedded table. A numeric name is written "#1", as Win32 spells it.
struct TPackageResource {
  std::uint16_t Type;
  const char* Name;
  const std::uint8_t* Data;
  std::uint32_t Size;
};

// The lookup a Linux package exports; null when the package has no such resource.
using TPackageFindResource = const TPackageResource* (*)(std::uint16_t type, const char* name);

// "<package>_FindResource"
inline std::string PackageLookupName(std::string_view packageName) {
  return std::string(packageName) + "_FindResource";
}

// The package name of a module file: "/x/libPDPictavo.so" and "C:\x\PDPictavo.dll" give "PDPictavo".
std::string PackageNameFromFile(std::string_view fileName);

// The bytes of a resource of a loaded package, valid while the module stays loaded; nullopt
// when the module has no such resource. Names compare without regard to ASCII case.
std::optional<std::span<const std::uint8_t>> FindPackageResource(HMODULE module, std::string_view packageName,
                                                                 TResourceType type, std::string_view name);

// The lookup behind each Linux package's "<package>_FindResource": the entry of `table` with
// this type and name (ASCII case-insensitive), or null.
const TPackageResource* FindInResourceTable(std::span<const TPackageResource> table, std::uint16_t type,
                                            const char* name);

}  // namespace Pictavo::Ide
