#pragma once
// What a source of this project answers to a triplet: the return code, and the condition code
// that DAT_STATUS then reports. Shared by the virtual scanner and the SANE source.
#include "protocol/twain_records.h"

namespace Pictavo::Dsm {

struct TripletResult {
  TW_UINT16 returnCode;
  TW_UINT16 conditionCode;
};

constexpr TripletResult kSucceeded{TWRC_SUCCESS, TWCC_SUCCESS};
constexpr TripletResult Refused(TW_UINT16 conditionCode) { return TripletResult{TWRC_FAILURE, conditionCode}; }

// The refusals every source gives alike.
constexpr TripletResult kOutOfSequence = Refused(TWCC_SEQERROR);
constexpr TripletResult kNoData = Refused(TWCC_BADVALUE);  // the triplet's record is missing
constexpr TripletResult kUnknownTriplet = Refused(TWCC_BADPROTOCOL);

}  // namespace Pictavo::Dsm
