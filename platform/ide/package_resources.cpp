/*
 * Derives a package's name from its module file name and fetches resource bytes from a loaded
 * module: through the Win32 resource calls on Windows, and elsewhere through a lookup function the
 * module exports. The name of that export is built from the package name, so outside Windows a
 * wrong package name finds nothing. The spans handed out point into the module's memory and own
 * nothing.
 */
#include "platform/ide/package_resources.h"

#include <string>

#include "platform/framework/classes.h"

namespace Pictavo::Ide {

std::string PackageNameFromFile(std::string_view fileName) {
  const auto slash = fileName.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  // The first dot ends the name, not the last, so "libPDPictavo.so.2" is cut to "libPDPictavo"
  // before the prefix goes.
  const auto dot = name.find('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
#if !defined(_WIN32)
  if (name.starts_with("lib")) name.remove_prefix(3);
#endif
  return std::string(name);
}

std::optional<std::span<const std::uint8_t>> FindPackageResource(HMODULE module, std::string_view packageName,
                                                                 TResourceType type, std::string_view name) {
  // A string_view need not end in a zero, but both lookups below take a C string; the copy
  // supplies the terminator.
  const std::string resourceName(name);
#if defined(_WIN32)
  (void)packageName;  // Windows finds resources by module alone
  HRSRC found = FindResourceA(module, resourceName.c_str(), MAKEINTRESOURCEA(static_cast<WORD>(type)));
  if (found == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
  if (bytes == nullptr) return std::nullopt;
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), size);
#else
  const auto lookup =
      reinterpret_cast<TPackageFindResource>(GetProcAddress(module, PackageLookupName(packageName).c_str()));
  if (lookup == nullptr) return std::nullopt;
  const TPackageResource* found = lookup(static_cast<std::uint16_t>(type), resourceName.c_str());
  if (found == nullptr || found->Data == nullptr) return std::nullopt;
  return std::span<const std::uint8_t>(found->Data, found->Size);
#endif
}

const TPackageResource* FindInResourceTable(std::span<const TPackageResource> table, std::uint16_t type,
                                            const char* name) {
  if (name == nullptr) return nullptr;
  // With duplicate entries the first in table order wins.
  for (const TPackageResource& entry : table) {
    if (entry.Type == type && SameText(entry.Name, name)) return &entry;
  }
  return nullptr;
}

}  // namespace Pictavo::Ide
