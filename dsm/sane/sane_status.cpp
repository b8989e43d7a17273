#include "dsm/sane/sane_status.h"

#include <array>
#include <utility>

namespace Pictavo::Dsm::Sane {
namespace {

constexpr std::array<std::pair<SANE_Status, TwainOutcome>, 12> kOutcomes{{
    {SANE_STATUS_GOOD, {TWRC_SUCCESS, TWCC_SUCCESS}},
    {SANE_STATUS_CANCELLED, {TWRC_CANCEL, TWCC_SUCCESS}},
    {SANE_STATUS_JAMMED, {TWRC_FAILURE, TWCC_PAPERJAM}},
    // TWAIN 1 has no condition for an open cover; "check that the device is ready" is what the
    // user has to do about it.
    {SANE_STATUS_COVER_OPEN, {TWRC_FAILURE, TWCC_CHECKDEVICEONLINE}},
    {SANE_STATUS_NO_MEM, {TWRC_FAILURE, TWCC_LOWMEMORY}},
    {SANE_STATUS_IO_ERROR, {TWRC_FAILURE, TWCC_OPERATIONERROR}},
    {SANE_STATUS_ACCESS_DENIED, {TWRC_FAILURE, TWCC_DENIED}},
    // In use by another program: the source cannot take one more.
    {SANE_STATUS_DEVICE_BUSY, {TWRC_FAILURE, TWCC_MAXCONNECTIONS}},
    // An empty feeder where a page was expected (the batch's first one).
    {SANE_STATUS_NO_DOCS, {TWRC_FAILURE, TWCC_OPERATIONERROR}},
    {SANE_STATUS_INVAL, {TWRC_FAILURE, TWCC_BADVALUE}},
    {SANE_STATUS_UNSUPPORTED, {TWRC_FAILURE, TWCC_BUMMER}},
    {SANE_STATUS_EOF, {TWRC_FAILURE, TWCC_OPERATIONERROR}},  // where data was due
}};

}  // namespace

TwainOutcome OutcomeOf(SANE_Status status) {
  for (const auto& [sane, outcome] : kOutcomes) {
    if (sane == status) return outcome;
  }
  return {TWRC_FAILURE, TWCC_BUMMER};  // a status newer than this table
}

}  // namespace Pictavo::Dsm::Sane
