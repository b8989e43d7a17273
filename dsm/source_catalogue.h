#pragma once
// The sources installed for one manager session: the built-in ones, then the source modules,
// each with the identity it gave for itself. Built when the first application opens the
// manager and dropped when the last one closes it, so a module installed meanwhile shows up
// at the next session.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dsm/shared_object.h"
#include "dsm/source_interface.h"
#include "dsm/source_modules.h"

namespace Pictavo::Dsm {

struct InstalledSource {
  TDCIdentity identity{};  // as the source describes itself, strings terminated, Id 0
  TDSEntryProc entry = nullptr;
  SharedObject module;  // empty for a built-in source
};

class SourceCatalogue {
 public:
  // Asks each source for its identity (DAT_IDENTITY / MSG_GET). A source that does not answer,
  // gives an empty or unprintable ProductName, or repeats the name of an earlier one (names
  // compare without regard to ASCII case, as applications look them up) is left out with a note.
  static SourceCatalogue Discover(std::span<const TDSEntryProc> builtins, const SourceModuleDirectory& directory);

  std::size_t Size() const { return FSources.size(); }
  bool Empty() const { return FSources.empty(); }
  const InstalledSource& At(std::size_t index) const { return FSources.at(index); }

  // The source of that ProductName, without regard to ASCII case: applications and users type
  // names, and no two installed names differ in case only.
  std::optional<std::size_t> FindByName(std::string_view name) const;

  // Leaves the modules mapped for good (a source still open must not lose its code).
  void KeepModulesLoaded();

 private:
  void Add(TDSEntryProc entry, SharedObject module, std::string_view origin);

  std::vector<InstalledSource> FSources;
};

}  // namespace Pictavo::Dsm
