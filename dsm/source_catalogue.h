#pragma once
// The sources installed for one manager session: the built-in ones, then the source modules,
// each with the identity it gave for itself. Built when the first application opens the
// manager and dropped when the last one closes it, so a module installed meanwhile shows up
// at the next session.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dsm/shared_object.h"
#include "dsm/source_interface.h"
#include "dsm/source_modules.h"

namespace Pictavo::Dsm {

// The sources a multi-source module may list (source_interface.h); one listing more is cut
// off there with a note: the list comes from outside code.
constexpr std::size_t kMaxSourcesPerModule = 256;

struct InstalledSource {
  // As the source describes itself, strings terminated, with the Id the manager gave it for
  // the session: not zero, distinct, the same at every listing and when it is opened.
  TDCIdentity identity{};
  TDSEntryProc entry = nullptr;        // a built-in source or the source of a one-source module
  TDSMEntryProc multiEntry = nullptr;  // or one of the sources of a multi-source module
  std::shared_ptr<SharedObject> module;  // shared by the sources of one module; empty for a built-in source

  // Sends a triplet to the source. `self` is its identity as the manager opened it: the
  // multi-source entry's pDest, which tells the module which of its sources is meant.
  TW_UINT16 Call(PDCIdentity origin, const TDCIdentity& self, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                 TW_MEMREF pData) const;
};

class SourceCatalogue {
 public:
  // Asks each source for its identity (DAT_IDENTITY / MSG_GET; a multi-source module lists its
  // sources with MSG_GETFIRST / MSG_GETNEXT): the built-in ones, the modules of `directory`,
  // then the standard sources of `standard`. A source that does not answer, throws, gives an
  // empty or unprintable ProductName, or repeats the name of an earlier one (names compare
  // without regard to ASCII case, as applications look them up) is left out with a note; the
  // others stay listed. Their Ids are 0 until NumberSources.
  static SourceCatalogue Discover(std::span<const TDSEntryProc> builtins, const SourceModuleDirectory& directory,
                                  const SourceModuleDirectory& standard);
  // Gives each source the Id `nextId` hands out, in list order.
  void NumberSources(const std::function<TW_UINT32()>& nextId);

  std::size_t Size() const { return FSources.size(); }
  bool Empty() const { return FSources.empty(); }
  const InstalledSource& At(std::size_t index) const { return FSources.at(index); }

  // The source of that ProductName, without regard to ASCII case: applications and users type
  // names, and no two installed names differ in case only.
  std::optional<std::size_t> FindByName(std::string_view name) const;
  std::optional<std::size_t> FindById(TW_UINT32 id) const;

 private:
  void AddSingle(TDSEntryProc entry, std::shared_ptr<SharedObject> module, std::string_view origin);
  void AddListed(TDSMEntryProc entry, const std::shared_ptr<SharedObject>& module, std::string_view origin);
  void Add(InstalledSource source, std::string_view origin);

  std::vector<InstalledSource> FSources;
};

}  // namespace Pictavo::Dsm
