#pragma once
// What a SANE status means to a TWAIN application: the return code and the condition code
// that DAT_STATUS then reports. One table, for starting and for reading alike.
#include <sane/sane.h>

#include "protocol/twain_records.h"

namespace Pictavo::Dsm::Sane {

struct TwainOutcome {
  TW_UINT16 returnCode;
  TW_UINT16 conditionCode;
};

// SANE_STATUS_GOOD is TWRC_SUCCESS; SANE_STATUS_CANCELLED is TWRC_CANCEL; every other status
// a TWRC_FAILURE with the condition closest to it. SANE_STATUS_NO_DOCS ending a batch is not
// a failure: the session handles that before asking here.
TwainOutcome OutcomeOf(SANE_Status status);

}  // namespace Pictavo::Dsm::Sane
