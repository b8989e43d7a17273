// The virtual scanner's entry point: every triplet goes to its one session.
#include "dsm/virtual_scanner/virtual_scanner.h"

#include <new>

#include "dsm/virtual_scanner/virtual_scanner_session.h"
#include "protocol/pictavo_version.h"
#include "protocol/record_string.h"

namespace Pictavo::Dsm {

namespace VirtualScanner {

TDCIdentity ScannerIdentity() {
  TDCIdentity identity{};
  identity.Version.MajorNum = kPictavoMajorVersion;
  identity.Version.MinorNum = kPictavoMinorVersion;
  identity.Version.Language = TWLG_USA;
  identity.Version.Country = TWCY_USA;
  StoreRecordString(identity.Version.Info, kPictavoVersionText);
  identity.ProtocolMajor = 2;
  identity.ProtocolMinor = 1;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
  StoreRecordString(identity.Manufacturer, "Pictavo");
  StoreRecordString(identity.ProductFamily, "Virtual Scanner");
  StoreRecordString(identity.ProductName, kVirtualScannerProductName);
  return identity;
}

TW_UINT16 ScannerSession::Handle(PDCIdentity origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  TripletResult result = kSucceeded;
  try {
    result = Dispatch(origin, dg, dat, msg, data);
  } catch (const std::bad_alloc&) {
    result = Refused(TWCC_LOWMEMORY);  // nothing may leave a DS_Entry as an exception
  } catch (...) {
    result = Refused(TWCC_BUMMER);
  }
  // DAT_STATUS reports the condition of the triplet before it, so it leaves it alone.
  if (dat != DAT_STATUS) FConditionCode = result.conditionCode;
  return result.returnCode;
}

TripletResult ScannerSession::Dispatch(PDCIdentity origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                       TW_MEMREF data) {
  constexpr TripletResult kUnknownTriplet = Refused(TWCC_BADPROTOCOL);
  if (dg == DG_CONTROL) {
    switch (dat) {
      case DAT_IDENTITY:
        if (msg == MSG_GET) return GetIdentity(static_cast<TDCIdentity*>(data));
        if (msg == MSG_OPENDS) return OpenDS(origin, static_cast<const TDCIdentity*>(data));
        if (msg == MSG_CLOSEDS) return CloseDS();
        return kUnknownTriplet;
      case DAT_ENTRYPOINT:
        return msg == MSG_SET ? SetEntryPoint(static_cast<const TDCEntryPoint*>(data)) : kUnknownTriplet;
      case DAT_CAPABILITY:
        return IsCapabilityMessage(msg) ? Capability(msg, static_cast<TTWCapability*>(data)) : kUnknownTriplet;
      case DAT_USERINTERFACE:
        if (msg == MSG_ENABLEDS) return EnableDS(static_cast<const TDCUserInterface*>(data));
        if (msg == MSG_DISABLEDS) return DisableDS();
        return kUnknownTriplet;  // MSG_ENABLEDSUIONLY: the prompt has no settings to show
      case DAT_EVENT:
        return msg == MSG_PROCESSEVENT ? ProcessEvent(static_cast<TDCEvent*>(data)) : kUnknownTriplet;
      case DAT_STATUS:
        return msg == MSG_GET ? GetStatus(static_cast<TDCStatus*>(data)) : kUnknownTriplet;
      case DAT_PENDINGXFERS:
        return PendingXfers(msg, static_cast<TDCPendingXfers*>(data));
      default:
        return kUnknownTriplet;
    }
  }
  if (dg == DG_IMAGE) {
    switch (dat) {
      case DAT_IMAGEINFO:
        return msg == MSG_GET ? GetImageInfo(static_cast<TDCImageInfo*>(data)) : kUnknownTriplet;
      case DAT_IMAGELAYOUT:
        return ImageLayout(msg, static_cast<TDCImageLayout*>(data));
      case DAT_IMAGENATIVEXFER:
        return msg == MSG_GET ? NativeTransfer(static_cast<TW_HANDLE*>(data)) : kUnknownTriplet;
      default:
        return kUnknownTriplet;  // memory and file transfers are not offered (ICAP_XFERMECH)
    }
  }
  return kUnknownTriplet;
}

}  // namespace VirtualScanner

TW_UINT16 TWAIN_CALL VirtualScannerEntry(PDCIdentity pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                         TW_MEMREF pData) {
  // One scanner, one session at a time, on the application's thread.
  static VirtualScanner::ScannerSession session;
  return session.Handle(pOrigin, DG, DAT, MSG, pData);
}

}  // namespace Pictavo::Dsm
