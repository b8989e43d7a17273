// Telling the user why the manager or a source refused an operation.
#include "twain/condition_text.h"
#include "twain/twain.h"

namespace Pictavo {

namespace {

constexpr const char* kUnknownCondition = "Sorry, unknown error code returned";

// Each condition code: the engine's box text (nil for TWCC_OPERATIONERROR, which the manager or
// the source has already reported to the user itself; kUnknownCondition for codes without a
// box of their own) and the explanation an application shows its user.
struct TConditionTexts {
  TW_UINT16 code;
  const char* box;
  const char* explanation;
};

constexpr TConditionTexts kConditionTexts[] = {
    {TWCC_SUCCESS, "Sorry, detailed error status returns success", "the source gave no reason"},
    {TWCC_BUMMER, "Bummer, there is a TWAIN error", "the source failed for a reason of its own"},
    {TWCC_LOWMEMORY, "Sorry, there is not enough memory to acquire",
     "the page is too large for the memory available (try a lower resolution or a smaller frame)"},
    {TWCC_NODS, "Sorry, no TWAIN SOURCE found in the TWAIN directory", "the source cannot be found"},
    {TWCC_MAXCONNECTIONS, "Sorry, the TWAIN source is already in use", "the source is in use by another program"},
    {TWCC_OPERATIONERROR, nullptr, "the source has reported the problem itself"},
    {TWCC_BADCAP, "Sorry, capability error has occurred", "the source refused a setting"},
    {TWCC_BADPROTOCOL, "Sorry, protocol error has occurred", "the source and the program disagree on the protocol"},
    {TWCC_BADVALUE, "Sorry, bad value", "the source refused a value"},
    {TWCC_SEQERROR, "Sorry, DG DAT MSG is out of expected sequence",
     "the source and the program disagree on the protocol"},
    {TWCC_BADDEST, kUnknownCondition, "the source and the program disagree on the protocol"},
    {TWCC_CAPUNSUPPORTED, kUnknownCondition, "the source refused a setting"},
    {TWCC_CAPBADOPERATION, kUnknownCondition, "the source refused a setting"},
    {TWCC_CAPSEQERROR, kUnknownCondition, "the source refused a setting"},
    {TWCC_DENIED, kUnknownCondition, "the source denied access"},
    {TWCC_PAPERJAM, kUnknownCondition, "the paper jammed"},
    {TWCC_PAPERDOUBLEFEED, kUnknownCondition, "two sheets were fed at once"},
    {TWCC_CHECKDEVICEONLINE, kUnknownCondition,
     "the device is not on line (check that it is connected and switched on)"},
};

constexpr const TConditionTexts* TextsOf(TW_UINT16 condition) {
  for (const TConditionTexts& texts : kConditionTexts) {
    if (texts.code == condition) return &texts;
  }
  return nullptr;
}

}  // namespace

std::string ExplainCondition(TW_UINT16 conditionCode) {
  if (const TConditionTexts* texts = TextsOf(conditionCode)) return texts->explanation;
  return "the source failed with condition code " + std::to_string(conditionCode);
}

void TTwain::ExplainError(THandle OwnerWnd, const char* Context) {
  // The context names the refused step for classes that override this method; the box itself
  // always shows the text of the condition code.
  static_cast<void>(Context);
  TDCStatus status{};
  // Addressed to the current source whichever operation was refused, the manager's own included.
  const bool known = CallSource(DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS;
  if (!FGoingDown || FLastCondition == TWCC_SUCCESS) FLastCondition = known ? status.ConditionCode : TWCC_BUMMER;
  const TConditionTexts* texts = TextsOf(status.ConditionCode);
  const char* text = !known ? "Sorry, could not get detailed error code" : texts != nullptr ? texts->box : kUnknownCondition;
  if (text == nullptr) return;
  MessageBoxA(HandleFromValue<HWND>(OwnerWnd), text, "TWAIN Error", MB_OK);
}

}  // namespace Pictavo
