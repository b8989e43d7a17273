// The module's entry point, DS_MultiEntry (dsm/source_interface.h): lists one source per SANE
// device, and hands each triplet to the source its pDest names. All on the application's
// thread, under the manager's lock.
#include <map>
#include <memory>
#include <new>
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
