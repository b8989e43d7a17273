// A source module for the manager's tests: answers the triplets of an acquisition in the
// simplest way and records every triplet it receives (see ../test_source_probe.h). With
// PICTAVO_TEST_SOURCE_NATIVE_ONLY set, as a program run by a test sees it, it is a plain
// native-only source on its own: ready to transfer when enabled, and refusing ICAP_XFERMECH.
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tests/dsm/test_source_probe.h"

#ifndef TEST_SOURCE_NAME
#define TEST_SOURCE_NAME "Pictavo Test Source"
#endif

using namespace Pictavo;

namespace {

Pictavo::Test::TestSourceProbe gProbe;
// Holds the reason for the latest refusal until DAT_STATUS collects it; a triplet that succeeds in
// between leaves it alone.
TW_UINT16 gCondition = TWCC_SUCCESS;

bool NativeOnly() { return std::getenv("PICTAVO_TEST_SOURCE_NATIVE_ONLY") != nullptr; }

TW_UINT16 Fail(TW_UINT16 condition) {
  gCondition = condition;
  return TWRC_FAILURE;
}

TW_UINT16 Identity(TW_UINT16 MSG, PDCIdentity pOrigin, TW_MEMREF pData) {
  auto& identity = *static_cast<PDCIdentity>(pData);
  switch (MSG) {
    case MSG_GET:
#ifdef TEST_SOURCE_THROWS_WHEN_LISTED
      // Nothing in this module catches it, so the exception leaves through DS_Entry into the
      // caller.
      throw std::runtime_error("Bummer");
#endif
      identity = TDCIdentity{};
      identity.Version.MajorNum = 1;
      identity.ProtocolMajor = 2;
      identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
      std::strcpy(identity.Manufacturer, "Pictavo Tests");
      std::strcpy(identity.ProductFamily, "Test Sources");
      // A name set through the probe wins over the built-in one, from the next MSG_GET on.
      std::strcpy(identity.ProductName, gProbe.productName[0] != '\0' ? gProbe.productName : TEST_SOURCE_NAME);
      return TWRC_SUCCESS;
    case MSG_OPENDS:
      if (gProbe.refuseOpen) return Fail(gProbe.refusedCondition);
      // Both identities are copied because Report() passes their addresses long after this call; a
      // refused open leaves the earlier copies in place.
      gProbe.application = *pOrigin;
      gProbe.self = identity;
      return TWRC_SUCCESS;
    case MSG_CLOSEDS:
      return TWRC_SUCCESS;
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

// Needs the entry point from DAT_ENTRYPOINT first, as the block comes from the manager's
// allocator. The receiver of the handle has to free it; nothing here keeps it.
TW_UINT16 NativeTransfer(TW_MEMREF pData) {
  // A 1x1 DIB would do; the manager never looks inside.
  const TW_HANDLE dib = gProbe.entryPoint.DSM_MemAllocate(64);
  if (dib == 0) return Fail(TWCC_LOWMEMORY);
  std::memcpy(pData, &dib, sizeof(dib));
  return TWRC_XFERDONE;
}

TW_UINT16 Control(TW_UINT16 DAT, TW_UINT16 MSG, PDCIdentity pOrigin, TW_MEMREF pData) {
  switch (DAT) {
    case DAT_IDENTITY:
      return Identity(MSG, pOrigin, pData);
    case DAT_ENTRYPOINT:
      if (gProbe.refuseEntryPoint) return Fail(TWCC_BADPROTOCOL);
      std::memcpy(&gProbe.entryPoint, pData, sizeof(gProbe.entryPoint));
      return TWRC_SUCCESS;
    case DAT_USERINTERFACE:
      // The report is made inside MSG_ENABLEDS, so the manager is called back before its own call
      // has returned.
      if (MSG == MSG_ENABLEDS && (gProbe.readyWhileEnabling || NativeOnly())) {
        gProbe.readyWhileEnablingAnswer = gProbe.Report(MSG_XFERREADY);
      }
      return TWRC_SUCCESS;
    case DAT_EVENT:
      return TWRC_NOTDSEVENT;
    case DAT_CAPABILITY:
      if (NativeOnly() && MSG == MSG_SET && static_cast<const TTWCapability*>(pData)->Cap == ICAP_XFERMECH) {
        return Fail(TWCC_BADVALUE);
      }
      return TWRC_SUCCESS;
    case DAT_PENDINGXFERS:
      // The hook is taken out before it runs, so a reset it causes itself does not run it again.
      // It runs before the count below and may still change transfersLeft.
      if (MSG == MSG_RESET && gProbe.whileResetting) std::exchange(gProbe.whileResetting, nullptr)();
      // With transfersLeft at 2, successive calls give Count 1, 0 and then 0 again; the test for
      // zero keeps the unsigned value from wrapping.
      static_cast<TDCPendingXfers*>(pData)->Count = gProbe.transfersLeft > 0 ? --gProbe.transfersLeft : 0;
      return TWRC_SUCCESS;
    case DAT_STATUS: {
      auto& status = *static_cast<TDCStatus*>(pData);
      status.ConditionCode = gCondition;
      // Reading the condition clears it, so a second request answers TWCC_SUCCESS.
      gCondition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    }
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) Pictavo::Test::TestSourceProbe* TestSourceProbe() { return &gProbe; }

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(PDCIdentity pOrigin, TW_UINT32 DG, TW_UINT16 DAT,
                                                                     TW_UINT16 MSG, TW_MEMREF pData) {
  // Recorded ahead of every check, so refused triplets show up too.
  gProbe.received.push_back({pOrigin != nullptr ? pOrigin->Id : 0, DG, DAT, MSG});
  if (gProbe.onTriplet) gProbe.onTriplet(gProbe.received.back());
  // The handlers below dereference pData without a test of their own and rely on this one.
  if (pData == nullptr) return Fail(TWCC_BADVALUE);
  if (DG == DG_CONTROL) return Control(DAT, MSG, pOrigin, pData);
  if (DG == DG_IMAGE && DAT == DAT_IMAGEINFO) return TWRC_SUCCESS;
  if (DG == DG_IMAGE && DAT == DAT_IMAGENATIVEXFER) return NativeTransfer(pData);
  return Fail(TWCC_BADPROTOCOL);
}
