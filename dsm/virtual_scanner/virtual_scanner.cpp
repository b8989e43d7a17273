// The virtual scanner's entry point: every triplet goes to its one session.
#include "dsm/virtual_scanner/virtual_scanner.h"

#include "dsm/virtual_scanner/virtual_scanner_session.h"
#include "protocol/pictavo_version.h"
#include "protocol/record_string.h"

namespace Pictavo::Dsm {

namespace VirtualScanner {

TDCIdentity ScannerIdentity() {
  // The braces zero the record, so a field not set below reads as zero.
  TDCIdentity identity{};
  identity.Version.MajorNum = kPictavoMajorVersion;
  identity.Version.MinorNum = kPictavoMinorVersion;
  identity.Version.Language = TWLG_USA;
  identity.Version.Country = TWCY_USA;
  StoreRecordString(identity.Version.Info, kPictavoVersionText);
  identity.ProtocolMajor = 2;
  identity.ProtocolMinor = 1;
  // DF_DS2 is a flag, not a data group; it shares this field and marks a source that supports
  // TWAIN 2.
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
  StoreRecordString(identity.Manufacturer, "Pictavo");
  StoreRecordString(identity.ProductFamily, "Virtual Scanner");
  StoreRecordString(identity.ProductName, kVirtualScannerProductName);
  return identity;
}

}  // namespace VirtualScanner

// The session is built on the first call and lasts until the process ends, so its state carries
// over from one triplet to the next. pOrigin does not select a session: callers share the same
// one.
TW_UINT16 TWAIN_CALL VirtualScannerEntry(PDCIdentity pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                         TW_MEMREF pData) {
  // One scanner, one session at a time, on the application's thread.
  static VirtualScanner::ScannerSession session;
  return session.Handle(pOrigin, DG, DAT, MSG, pData);
}

}  // namespace Pictavo::Dsm
