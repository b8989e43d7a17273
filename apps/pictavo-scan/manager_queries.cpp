/*
 * Puts questions of the program's own to the TWAIN manager through DSM_Entry and words a condition
 * code for the user. Both queries work on copies of the engine's identities and give nullopt when
 * DSM_Entry is unbound or a call is refused. One opens and closes a manager conversation itself,
 * so it must run while the engine has none; the other needs the engine's source to be open.
 */
#include "apps/pictavo-scan/manager_queries.h"

#include "protocol/record_string.h"
#include "twain/dsm_entry.h"

namespace Pictavo::Scan {

std::optional<std::string> DefaultSourceName(const Pictavo::TTwain& engine, HWND parent) {
  if (Pictavo::DSM_Entry == nullptr) return std::nullopt;
  TDCIdentity app = engine.AppID;
  app.Id = 0;  // the manager gives the conversation its own
  // Opening and closing both take the parent window by address, hence a variable that lives
  // through both calls.
  TW_UINT32 window = HandleValue(parent);
  if (Pictavo::DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window) != TWRC_SUCCESS) {
    return std::nullopt;
  }
  TDCIdentity source{};
  // The outcome is only noted here, because the manager opened above must be closed whether or not
  // it knows a default.
  const bool known = Pictavo::DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &source) == TWRC_SUCCESS;
  Pictavo::DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window);
  if (!known) return std::nullopt;
  return std::string(RecordString(source.ProductName));
}

std::optional<TW_UINT16> SourceConditionCode(const Pictavo::TTwain& engine) {
  if (Pictavo::DSM_Entry == nullptr || !engine.DSOpen) return std::nullopt;
  TDCIdentity app = engine.AppID;
  TDCIdentity source = engine.SourceID;
  TDCStatus status{};
  // This return code says only whether the status was delivered; the reason for the earlier
  // failure is in ConditionCode.
  if (Pictavo::DSM_Entry(&app, &source, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return std::nullopt;
  return status.ConditionCode;
}

std::string ExplainCondition(TW_UINT16 conditionCode) {
  switch (conditionCode) {
    case TWCC_SUCCESS: return "the source gave no reason";
    case TWCC_BUMMER: return "the source failed for a reason of its own";
    case TWCC_LOWMEMORY: return "the page is too large for the memory available (try a lower resolution or a smaller frame)";
    case TWCC_NODS: return "the source cannot be found";
    case TWCC_MAXCONNECTIONS: return "the source is in use by another program";
    case TWCC_OPERATIONERROR: return "the source has reported the problem itself";
    case TWCC_BADCAP: case TWCC_CAPUNSUPPORTED: case TWCC_CAPBADOPERATION: case TWCC_CAPSEQERROR:
      return "the source refused a setting";
    case TWCC_BADVALUE: return "the source refused a value";
    case TWCC_BADPROTOCOL: case TWCC_SEQERROR: case TWCC_BADDEST: return "the source and the program disagree on the protocol";
    case TWCC_DENIED: return "the source denied access";
    case TWCC_PAPERJAM: return "the paper jammed";
    case TWCC_PAPERDOUBLEFEED: return "two sheets were fed at once";
    case TWCC_CHECKDEVICEONLINE: return "the device is not on line (check that it is connected and switched on)";
    // A code without words of its own keeps its number, so the message still tells which one it
    // was.
    default: return "the source failed with condition code " + std::to_string(conditionCode);
  }
}

}  // namespace Pictavo::Scan
