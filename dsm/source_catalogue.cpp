#include "dsm/source_catalogue.h"

#include <algorithm>
#include <string>

#include "dsm/notes.h"
#include "dsm/source_names.h"
#include "twain/record_string.h"

namespace Pictavo::Dsm {
namespace {

// A source's strings may come without their zero; ours always have one.
void TerminateStrings(TDCIdentity& identity) {
  for (char* field : {identity.Version.Info, identity.Manufacturer, identity.ProductFamily, identity.ProductName}) {
    field[TW_STR32_CHARS] = '\0';
  }
}

}  // namespace

SourceCatalogue SourceCatalogue::Discover(std::span<const TDSEntryProc> builtins,
                                          const SourceModuleDirectory& directory) {
  SourceCatalogue catalogue;
  for (TDSEntryProc entry : builtins) catalogue.Add(entry, SharedObject(), "a built-in source");
  for (auto& module : LoadSourceModules(directory)) {
    const std::string origin = module.path;
    catalogue.Add(module.entry, std::move(module.library), origin);
  }
  return catalogue;
}

void SourceCatalogue::Add(TDSEntryProc entry, SharedObject module, std::string_view origin) {
  InstalledSource source{{}, entry, std::move(module)};
  if (entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &source.identity) != TWRC_SUCCESS) {
    Note("skipping " + std::string(origin) + ": it did not give its identity");
    return;
  }
  TerminateStrings(source.identity);
  source.identity.Id = 0;
  const std::string_view name = RecordString(source.identity.ProductName);
  if (!IsUsableSourceName(name)) {
    Note("skipping " + std::string(origin) + ": its ProductName is empty or not printable");
    return;
  }
  if (const auto earlier = FindByName(name)) {
    Note("skipping " + std::string(origin) + ": a source named \"" +
         std::string(RecordString(FSources[*earlier].identity.ProductName)) + "\" is already installed");
    return;
  }
  FSources.push_back(std::move(source));
}

std::optional<std::size_t> SourceCatalogue::FindByName(std::string_view name) const {
  const auto it = std::find_if(FSources.begin(), FSources.end(), [&](const InstalledSource& source) {
    return SameTextAscii(RecordString(source.identity.ProductName), name);
  });
  if (it == FSources.end()) return std::nullopt;
  return static_cast<std::size_t>(it - FSources.begin());
}

void SourceCatalogue::KeepModulesLoaded() {
  for (auto& source : FSources) source.module.KeepLoaded();
}

}  // namespace Pictavo::Dsm
