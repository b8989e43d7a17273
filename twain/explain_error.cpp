// Telling the user why the manager or a source refused an operation.
#include "twain/twain.h"

namespace Pictavo {

namespace {

constexpr const char* kUnknownCondition = "Sorry, unknown error code returned";

// The box text for a condition code; nil for TWCC_OPERATIONERROR, which the manager or the
// source has already reported to the user itself.
constexpr const char* ConditionText(TW_UINT16 condition) {
  switch (condition) {
    case TWCC_SUCCESS:
      return "Sorry, detailed error status returns success";
    case TWCC_BUMMER:
      return "Bummer, there is a TWAIN error";
    case TWCC_LOWMEMORY:
      return "Sorry, there is not enough memory to acquire";
    case TWCC_NODS:
      return "Sorry, no TWAIN SOURCE found in the TWAIN directory";
    case TWCC_MAXCONNECTIONS:
      return "Sorry, the TWAIN source is already in use";
    case TWCC_OPERATIONERROR:
      return nullptr;
    case TWCC_BADCAP:
      return "Sorry, capability error has occurred";
    case TWCC_BADPROTOCOL:
      return "Sorry, protocol error has occurred";
    case TWCC_BADVALUE:
      return "Sorry, bad value";
    case TWCC_SEQERROR:
      return "Sorry, DG DAT MSG is out of expected sequence";
    default:  // 7, 8, and every code from 12 on
      return kUnknownCondition;
  }
}

}  // namespace

void TTwain::ExplainError(std::uint32_t OwnerWnd, const char* Context) {
  // The context names the refused step for classes that override this method; the box itself
  // always shows the text of the condition code.
  static_cast<void>(Context);
  TDCStatus status{};
  // Addressed to the current source whichever operation was refused, the manager's own included.
  const bool known = CallSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS;
  const char* text = known ? ConditionText(status.ConditionCode) : "Sorry, could not get detailed error code";
  if (text == nullptr) return;
  MessageBoxA(HandleFromValue<HWND>(OwnerWnd), text, "TWAIN Error", MB_OK);
}

}  // namespace Pictavo
