#pragma once
// How a session takes a triplet (dsm/source_kit/source_session.h). It has one handler per
// triplet, named after it (OpenDS, CloseDS, SetEntryPoint, Capability, EnableDS, DisableDS,
// ProcessEvent, GetStatus, PendingXfers, GetImageInfo, ImageLayout, NativeTransfer, SetupMemXfer,
// MemoryTransfer, GetPalette8, SetupFileXfer, FileTransfer; GetIdentity where it answers
// DAT_IDENTITY / MSG_GET itself), declares RouteTriplet its friend, and answers
// its entry point with AnswerTriplet.
#include <new>

#include "dsm/source_kit/triplet_result.h"
#include "protocol/transfer_records.h"
#include "protocol/twain_records.h"

namespace Pictavo::Dsm {

// Calls the source's handler for the triplet; kUnknownTriplet for one the source has none for.
template <class Source>
TripletResult RouteTriplet(Source& source, PDCIdentity origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                           TW_MEMREF data) {
  if (dg == DG_CONTROL) {
    switch (dat) {
      case DAT_IDENTITY:
        if constexpr (requires(TDCIdentity* identity) { source.GetIdentity(identity); }) {
          if (msg == MSG_GET) return source.GetIdentity(static_cast<TDCIdentity*>(data));
        }
        if (msg == MSG_OPENDS) return source.OpenDS(origin, static_cast<const TDCIdentity*>(data));
        if (msg == MSG_CLOSEDS) return source.CloseDS();
        return kUnknownTriplet;
      case DAT_ENTRYPOINT:
        return msg == MSG_SET ? source.SetEntryPoint(static_cast<const TDCEntryPoint*>(data)) : kUnknownTriplet;
      case DAT_CAPABILITY:
        return source.Capability(msg, static_cast<TTWCapability*>(data));
      case DAT_USERINTERFACE:
        if (msg == MSG_ENABLEDS) return source.EnableDS(static_cast<const TDCUserInterface*>(data));
        if (msg == MSG_DISABLEDS) return source.DisableDS();
        return kUnknownTriplet;  // MSG_ENABLEDSUIONLY: the sources' dialogs show no settings
      case DAT_EVENT:
        return msg == MSG_PROCESSEVENT ? source.ProcessEvent(static_cast<TDCEvent*>(data)) : kUnknownTriplet;
      case DAT_STATUS:
        return msg == MSG_GET ? source.GetStatus(static_cast<TDCStatus*>(data)) : kUnknownTriplet;
      case DAT_PENDINGXFERS:
        return source.PendingXfers(msg, static_cast<TDCPendingXfers*>(data));
      case DAT_SETUPMEMXFER:
        return msg == MSG_GET ? source.SetupMemXfer(static_cast<TDCSetupMemXfer*>(data)) : kUnknownTriplet;
      case DAT_SETUPFILEXFER:
        return source.SetupFileXfer(msg, static_cast<TDCSetupFileXfer*>(data));
      default:
        return kUnknownTriplet;
    }
  }
  if (dg == DG_IMAGE) {
    switch (dat) {
      case DAT_IMAGEINFO:
        return msg == MSG_GET ? source.GetImageInfo(static_cast<TDCImageInfo*>(data)) : kUnknownTriplet;
      case DAT_IMAGELAYOUT:
        return source.ImageLayout(msg, static_cast<TDCImageLayout*>(data));
      case DAT_IMAGENATIVEXFER:
        return msg == MSG_GET ? source.NativeTransfer(static_cast<TW_HANDLE*>(data)) : kUnknownTriplet;
      case DAT_IMAGEMEMXFER:
        return msg == MSG_GET ? source.MemoryTransfer(static_cast<TDCImageMemXfer*>(data)) : kUnknownTriplet;
      case DAT_IMAGEFILEXFER:
        return msg == MSG_GET ? source.FileTransfer() : kUnknownTriplet;
      case DAT_PALETTE8:
        return msg == MSG_GET ? source.GetPalette8(static_cast<TDCPalette8*>(data)) : kUnknownTriplet;
      default:
        return kUnknownTriplet;
    }
  }
  return kUnknownTriplet;
}

// The return code of the triplet routed to the source. Its condition code is kept in
// `conditionCode` for DAT_STATUS, which reports the one of the triplet before it and so leaves
// it alone. Nothing may leave an entry point as an exception: one is a failure.
template <class Source>
TW_UINT16 AnswerTriplet(Source& source, TW_UINT16& conditionCode, PDCIdentity origin, TW_UINT32 dg, TW_UINT16 dat,
                        TW_UINT16 msg, TW_MEMREF data) {
  TripletResult result = kSucceeded;
  try {
    result = RouteTriplet(source, origin, dg, dat, msg, data);
  } catch (const std::bad_alloc&) {
    result = Refused(TWCC_LOWMEMORY);
  } catch (...) {
    result = Refused(TWCC_BUMMER);
  }
  if (dat != DAT_STATUS) conditionCode = result.conditionCode;
  return result.returnCode;
}

// DAT_STATUS / MSG_GET: the condition kept, reported once.
inline TripletResult ReportCondition(TDCStatus* status, TW_UINT16& conditionCode) {
  if (!status) return kNoData;
  status->ConditionCode = conditionCode;
  status->Reserved = 0;
  conditionCode = TWCC_SUCCESS;
  return kSucceeded;
}

}  // namespace Pictavo::Dsm
