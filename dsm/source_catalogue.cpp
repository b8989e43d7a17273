#include "dsm/source_catalogue.h"

#include <algorithm>
#include <exception>
#include <string>

#include "dsm/notes.h"
#include "dsm/source_names.h"
#include "platform/ascii_text.h"
#include "protocol/record_string.h"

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
                                          const SourceModuleDirectory& directory, const SourceModuleDirectory& standard) {
  SourceCatalogue catalogue;
  for (TDSEntryProc entry : builtins) catalogue.AddSingle(entry, nullptr, "a built-in source");
  std::vector<SourceModule> modules = LoadSourceModules(directory);
  for (auto& module : LoadStandardSources(standard)) modules.push_back(std::move(module));
  for (auto& module : modules) {
    auto library = std::make_shared<SharedObject>(std::move(module.library));
    const std::size_t before = catalogue.FSources.size();
    // A module that throws while it is listed is left out; the others stay listed.
    try {
      if (module.multiEntry != nullptr) {
        catalogue.AddListed(module.multiEntry, library, module.path);
      } else {
        catalogue.AddSingle(module.entry, library, module.path);
      }
    } catch (const std::exception& error) {
      catalogue.FSources.erase(catalogue.FSources.begin() + static_cast<std::ptrdiff_t>(before), catalogue.FSources.end());
      Note("skipping " + module.path + ": it threw while it was listed (" + error.what() + ")");
    } catch (...) {
      catalogue.FSources.erase(catalogue.FSources.begin() + static_cast<std::ptrdiff_t>(before), catalogue.FSources.end());
      Note("skipping " + module.path + ": it threw while it was listed");
    }
  }
  return catalogue;
}

void SourceCatalogue::NumberSources(const std::function<TW_UINT32()>& nextId) {
  for (InstalledSource& source : FSources) source.identity.Id = nextId();
}

TW_UINT16 InstalledSource::Call(PDCIdentity origin, const TDCIdentity& self, TW_UINT32 DG, TW_UINT16 DAT,
                                TW_UINT16 MSG, TW_MEMREF pData) const {
  if (multiEntry == nullptr) return entry(origin, DG, DAT, MSG, pData);
  TDCIdentity dest = self;  // the module's copy: what it writes there does not change ours
  return multiEntry(origin, &dest, DG, DAT, MSG, pData);
}

void SourceCatalogue::AddSingle(TDSEntryProc entry, std::shared_ptr<SharedObject> module, std::string_view origin) {
  InstalledSource source{{}, entry, nullptr, std::move(module)};
  if (entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &source.identity) != TWRC_SUCCESS) {
    Note("skipping " + std::string(origin) + ": it did not give its identity");
    return;
  }
  Add(std::move(source), origin);
}

void SourceCatalogue::AddListed(TDSMEntryProc entry, const std::shared_ptr<SharedObject>& module,
                                std::string_view origin) {
  TW_UINT16 msg = MSG_GETFIRST;
  for (std::size_t listed = 0;; ++listed, msg = MSG_GETNEXT) {
    // A fresh zeroed record for each answer, so nothing of the previous source shows through in
    // fields the module leaves unset.
    InstalledSource source{{}, nullptr, entry, module};
    const TW_UINT16 rc = entry(nullptr, nullptr, DG_CONTROL, DAT_IDENTITY, msg, &source.identity);
    if (rc == TWRC_ENDOFLIST) return;
    if (rc != TWRC_SUCCESS) {
      Note("stopped listing the sources of " + std::string(origin) + ": it did not give the next identity");
      return;
    }
    // Checked after a successful answer, so a module with exactly 256 sources ends by
    // TWRC_ENDOFLIST without a note, while a 257th answer is dropped. Entries that Add rejects
    // count too.
    if (listed == kMaxSourcesPerModule) {
      Note("stopped listing the sources of " + std::string(origin) + " after " + std::to_string(listed));
      return;
    }
    Add(std::move(source), origin);
  }
}

void SourceCatalogue::Add(InstalledSource source, std::string_view origin) {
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
  // The name is a view into source, so the move has to come after its last use.
  FSources.push_back(std::move(source));
}

std::optional<std::size_t> SourceCatalogue::FindById(TW_UINT32 id) const {
  const auto it = std::find_if(FSources.begin(), FSources.end(),
                               [id](const InstalledSource& source) { return source.identity.Id == id; });
  if (it == FSources.end()) return std::nullopt;
  return static_cast<std::size_t>(it - FSources.begin());
}

std::optional<std::size_t> SourceCatalogue::FindByName(std::string_view name) const {
  const auto it = std::find_if(FSources.begin(), FSources.end(), [&](const InstalledSource& source) {
    return SameTextAscii(RecordString(source.identity.ProductName), name);
  });
  if (it == FSources.end()) return std::nullopt;
  return static_cast<std::size_t>(it - FSources.begin());
}

}  // namespace Pictavo::Dsm
