#pragma once
// The IDE's component palette: the pages with their classes and glyphs, and the component
// editors, each entry remembering which package registered it so that unloading the package
// takes its entries away with it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/typinfo.h"
#include "platform/ide/design_intf.h"
#include "platform/ide/glyph.h"

namespace Pictavo::Ide {

// The package an entry belongs to: its module handle value, 0 for registrations made outside
// a package load.
using TPackageId = std::uint32_t;

std::vector<std::string> PalettePages();  // in order of creation
std::vector<const TClassInfo*> PaletteClasses(std::string_view page);
// A class on the palette by name (ASCII case-insensitive); null when absent.
const TClassInfo* FindPaletteClass(std::string_view className);
std::optional<TGlyph> PaletteGlyph(const TClassInfo& componentClass);
// The registered editor class for a component class or its nearest ancestor; null for none.
const TComponentEditorClass* FindComponentEditorClass(const TClassInfo& componentClass);

// ---- Used by the package loader -----------------------------------------------------------

// While one lives, registrations belong to `package`.
class TPackageRegistrationScope {
 public:
  explicit TPackageRegistrationScope(TPackageId package);
  ~TPackageRegistrationScope();
  TPackageRegistrationScope(const TPackageRegistrationScope&) = delete;
  TPackageRegistrationScope& operator=(const TPackageRegistrationScope&) = delete;

 private:
  TPackageId FPrevious;
};

std::vector<const TClassInfo*> PackageClasses(TPackageId package);
void SetPaletteGlyph(const TClassInfo& componentClass, TGlyph glyph);
// Takes away the palette entries and editors of the package and unregisters its classes from
// the class registry: their descriptions live in the package's memory.
void RemovePackageEntries(TPackageId package);

}  // namespace Pictavo::Ide
