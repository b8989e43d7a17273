// A module of several sources for the manager's tests: lists "Pictavo Multi 1" to "Pictavo
// Multi <n>" through DS_MultiEntry (n from $PICTAVO_TEST_MULTI_SOURCES, 2 without it) and
// records which of them each triplet was meant for (see ../multi_source_probe.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/dsm/multi_source_probe.h"

using namespace Pictavo;

namespace {

Pictavo::Test::MultiSourceProbe gProbe;
unsigned gListed = 0;

unsigned SourcesToList() {
  const char* count = std::getenv("PICTAVO_TEST_MULTI_SOURCES");
  return count != nullptr ? static_cast<unsigned>(std::strtoul(count, nullptr, 10)) : 2;
}

TW_UINT16 List(TW_UINT16 MSG, TDCIdentity& identity) {
  if (MSG == MSG_GETFIRST) gListed = 0;
  if (gListed >= SourcesToList()) return TWRC_ENDOFLIST;
  identity = TDCIdentity{};
  identity.ProtocolMajor = 2;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
  std::strcpy(identity.Manufacturer, "Pictavo Tests");
  std::strcpy(identity.ProductFamily, "Multi Sources");
  std::snprintf(identity.ProductName, sizeof(identity.ProductName), "Pictavo Multi %u", ++gListed);
  return TWRC_SUCCESS;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) Pictavo::Test::MultiSourceProbe* MultiSourceProbe() {
  return &gProbe;
}

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_MultiEntry(PDCIdentity pOrigin, PDCIdentity pDest,
                                                                          TW_UINT32 DG, TW_UINT16 DAT,
                                                                          TW_UINT16 MSG, TW_MEMREF pData) {
  if (pOrigin == nullptr && DG == DG_CONTROL && DAT == DAT_IDENTITY && (MSG == MSG_GETFIRST || MSG == MSG_GETNEXT)) {
    return List(MSG, *static_cast<PDCIdentity>(pData));
  }
  if (pDest == nullptr) return TWRC_FAILURE;  // every other triplet names its source
  gProbe.received.push_back({pDest->Id, pDest->ProductName, DAT, MSG});
  if (DG == DG_CONTROL && DAT == DAT_STATUS) {
    static_cast<TDCStatus*>(pData)->ConditionCode = TWCC_SUCCESS;
  }
  return TWRC_SUCCESS;
}
