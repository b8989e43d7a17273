// The module's entry points. DS_MultiEntry (dsm/source_interface.h), for Pictavo's manager:
// lists one source per SANE device, and hands each triplet to the source its pDest names.
// DS_Entry, for any standard TWAIN manager (the module installed as PictavoSane.ds): one source,
// the SANE device named by $PICTAVO_SANE_DEVICE, or else the first one SANE lists, chosen when
// the manager asks who the source is; a manager that wants several devices loads the module
// once per device folder, each with its own PICTAVO_SANE_DEVICE. All on the application's
// thread.
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "dsm/sane/sane_runtime.h"
#include "dsm/sane/sane_source.h"
#include "protocol/record_string.h"

namespace Pictavo::Dsm::Sane {
namespace {

struct Module {
  std::vector<DeviceInfo> listed;  // from the last MSG_GETFIRST: once per manager session
  std::size_t next = 0;
  std::map<TW_UINT32, std::unique_ptr<SaneSource>> sources;  // by the Id the manager gave
};

Module& TheModule() {
  static Module module;
  return module;
}

TW_UINT16 List(TW_UINT16 msg, TDCIdentity* identity) {
  Module& module = TheModule();
  if (identity == nullptr) return TWRC_FAILURE;
  if (msg == MSG_GETFIRST) {
    module.listed = DiscoverDevices();
    module.next = 0;
  }
  if (module.next >= module.listed.size()) return TWRC_ENDOFLIST;
  *identity = IdentityOf(module.listed[module.next++]);
  return TWRC_SUCCESS;
}

TW_UINT16 Route(PDCIdentity origin, const TDCIdentity& dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                TW_MEMREF data) {
  auto& sources = TheModule().sources;
  auto it = sources.find(dest.Id);
  if (it == sources.end()) {
    // A source comes to be with the first triplet of its opening.
    const bool opening = dg == DG_CONTROL && (dat == DAT_ENTRYPOINT || (dat == DAT_IDENTITY && msg == MSG_OPENDS));
    if (!opening) return TWRC_FAILURE;
    it = sources.emplace(dest.Id, std::make_unique<SaneSource>(std::string(RecordString(dest.ProductName)))).first;
  }
  const TW_UINT16 rc = it->second->Handle(origin, dg, dat, msg, data);
  // Closed, or never opened: nothing of it is kept.
  const bool ended = dg == DG_CONTROL && dat == DAT_IDENTITY && (msg == MSG_CLOSEDS || msg == MSG_OPENDS);
  if (ended && it->second->Closed()) sources.erase(it);
  return rc;
}

// The Id the one source of DS_Entry is kept under: never one the multi-source entry uses,
// whose Ids the manager gives from 1 up.
constexpr TW_UINT32 kStandardSourceKey = 0xFFFFFFFF;

struct StandardSource {
  std::optional<DeviceInfo> device;  // chosen at DAT_IDENTITY / MSG_GET
};

StandardSource& TheStandardSource() {
  static StandardSource source;
  return source;
}

TW_UINT16 StandardIdentity(TDCIdentity* identity) {
  if (identity == nullptr) return TWRC_FAILURE;
  const std::vector<DeviceInfo> devices = DiscoverDevices();
  const char* wanted = std::getenv("PICTAVO_SANE_DEVICE");
  std::optional<DeviceInfo> chosen;
  for (const DeviceInfo& device : devices) {
    if (wanted == nullptr || *wanted == '\0' || device.name == wanted) {
      chosen = device;
      break;
    }
  }
  if (!chosen) return TWRC_FAILURE;  // no device: the manager lists no source of this module
  TheStandardSource().device = chosen;
  const TW_UINT32 id = identity->Id;  // the manager's to give
  *identity = IdentityOf(*chosen);
  identity->Id = id;
  return TWRC_SUCCESS;
}

TW_UINT16 StandardRoute(PDCIdentity origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  const StandardSource& standard = TheStandardSource();
  if (!standard.device) return TWRC_FAILURE;  // never listed
  TDCIdentity self = IdentityOf(*standard.device);
  self.Id = kStandardSourceKey;
  return Route(origin, self, dg, dat, msg, data);
}

}  // namespace
}  // namespace Pictavo::Dsm::Sane

using namespace Pictavo;

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_MultiEntry(PDCIdentity pOrigin, PDCIdentity pDest,
                                                                          TW_UINT32 DG, TW_UINT16 DAT,
                                                                          TW_UINT16 MSG, TW_MEMREF pData) {
  try {
    if (pOrigin == nullptr && DG == DG_CONTROL && DAT == DAT_IDENTITY && (MSG == MSG_GETFIRST || MSG == MSG_GETNEXT)) {
      return Dsm::Sane::List(MSG, static_cast<PDCIdentity>(pData));
    }
    if (pDest == nullptr) return TWRC_FAILURE;
    return Dsm::Sane::Route(pOrigin, *pDest, DG, DAT, MSG, pData);
  } catch (...) {
    return TWRC_FAILURE;  // nothing may leave the entry point as an exception
  }
}

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(PDCIdentity pOrigin, TW_UINT32 DG, TW_UINT16 DAT,
                                                                     TW_UINT16 MSG, TW_MEMREF pData) {
  try {
    if (DG == DG_CONTROL && DAT == DAT_IDENTITY && MSG == MSG_GET) {
      return Dsm::Sane::StandardIdentity(static_cast<PDCIdentity>(pData));
    }
    return Dsm::Sane::StandardRoute(pOrigin, DG, DAT, MSG, pData);
  } catch (...) {
    return TWRC_FAILURE;  // nothing may leave the entry point as an exception
  }
}
