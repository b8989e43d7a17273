/*
 * Holds the table of triplets that are tied to certain TWAIN states and works out which state
 * follows a source's answer. FindTripletRule searches the table, whose state masks are built at
 * compile time, and StateAfter maps the old state, the triplet and its return code to the new
 * state. Neither remembers anything, so the caller keeps the current state and has to store what
 * StateAfter returns.
 */
#include "dsm/triplet_rules.h"

#include <algorithm>
#include <array>

namespace Pictavo::Dsm {
namespace {

// Sets the bits from first to last, both included: StatesFrom(4, 6) gives 0x70, which is bits 4, 5
// and 6. State 7 is the highest that fits in the eight bits.
constexpr std::uint8_t StatesFrom(int first, int last) {
  std::uint8_t bits = 0;
  for (int state = first; state <= last; ++state) bits = static_cast<std::uint8_t>(bits | (1u << state));
  return bits;
}

constexpr std::uint8_t kOpenOnly = StatesFrom(4, 4);
constexpr std::uint8_t kEnabledOnly = StatesFrom(5, 5);
constexpr std::uint8_t kReadyOnly = StatesFrom(6, 6);
constexpr std::uint8_t kOpenToReady = StatesFrom(4, 6);
constexpr std::uint8_t kAnyOpen = StatesFrom(4, 7);
constexpr std::uint8_t kEnabledOn = StatesFrom(5, 7);
// Includes state 7 for calls that go on during a transfer: a memory transfer is fetched strip by
// strip, while a native one comes whole and is bound to kReadyOnly.
constexpr std::uint8_t kReadyOn = StatesFrom(6, 7);

// As the TWAIN standard gives the valid states of each operation. Capabilities and the layout
// are negotiated in state 4 only; they can be read while the source runs.
constexpr std::array kRules{
    TripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_GET, kAnyOpen},
    TripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, kAnyOpen},
    TripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_GETDEFAULT, kAnyOpen},
    TripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT, kAnyOpen},
    TripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_SET, kOpenOnly},
    TripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_RESET, kOpenOnly},
    TripletRule{DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, kOpenOnly},
    TripletRule{DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, kOpenOnly},
    TripletRule{DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, kEnabledOnly},
    TripletRule{DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, kEnabledOn},
    TripletRule{DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, kAnyOpen},
    TripletRule{DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, kReadyOn},
    TripletRule{DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, kReadyOnly},
    TripletRule{DG_CONTROL, DAT_PENDINGXFERS, MSG_STOPFEEDER, kReadyOnly},
    TripletRule{DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, kOpenToReady},
    TripletRule{DG_CONTROL, DAT_STATUS, MSG_GET, kAnyOpen},
    TripletRule{DG_IMAGE, DAT_IMAGEINFO, MSG_GET, kReadyOn},
    TripletRule{DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, kOpenToReady},
    TripletRule{DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT, kOpenToReady},
    TripletRule{DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, kOpenOnly},
    TripletRule{DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, kOpenOnly},
    TripletRule{DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, kReadyOnly},
    TripletRule{DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, kReadyOn},
};

constexpr bool Is(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_UINT32 wantDG, TW_UINT16 wantDAT,
                  TW_UINT16 wantMSG) {
  return DG == wantDG && DAT == wantDAT && MSG == wantMSG;
}

}  // namespace

// The result points into the static table, so it stays valid for the whole run and is not the
// caller's to free.
const TripletRule* FindTripletRule(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG) {
  const auto* rule = std::find_if(kRules.begin(), kRules.end(), [&](const TripletRule& candidate) {
    return Is(DG, DAT, MSG, candidate.DG, candidate.DAT, candidate.MSG);
  });
  return rule == kRules.end() ? nullptr : rule;
}

SourceState StateAfter(SourceState state, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_UINT16 rc,
                       const void* pData) {
  if (DG == DG_CONTROL && DAT == DAT_USERINTERFACE) {
    // CHECKSTATUS from MSG_ENABLEDS: the source could not do without its dialog and shows
    // it; it is enabled all the same.
    const bool enabled = rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
    if ((MSG == MSG_ENABLEDS || MSG == MSG_ENABLEDSUIONLY) && enabled) return SourceState::Enabled;
    // A source that fails to disable itself is still enabled, so any other return code keeps the
    // state.
    if (MSG == MSG_DISABLEDS && rc == TWRC_SUCCESS) return SourceState::Open;
    return state;
  }
  if (Is(DG, DAT, MSG, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET)) {
    // A cancelled transfer still has to be closed with MSG_ENDXFER, so it counts as begun. After a
    // failure the state stays at TransferReady, and the same call is valid again.
    return rc == TWRC_XFERDONE || rc == TWRC_CANCEL ? SourceState::Transferring : state;
  }
  if (Is(DG, DAT, MSG, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET)) {
    // A strip (SUCCESS), the last strip (XFERDONE) or a cancel: the transfer has begun.
    return rc == TWRC_SUCCESS || rc == TWRC_XFERDONE || rc == TWRC_CANCEL ? SourceState::Transferring : state;
  }
  // The record is read only after a success, and only for MSG_ENDXFER.
  if (DG == DG_CONTROL && DAT == DAT_PENDINGXFERS && rc == TWRC_SUCCESS) {
    if (MSG == MSG_ENDXFER) {
      // 0xFFFF (-1): the source cannot tell how many remain, but some do.
      const auto* pending = static_cast<const TDCPendingXfers*>(pData);
      // With Count 2 the next image is ready (state 6); with 0 the source falls back to state 5
      // and is still enabled.
      return pending->Count != 0 ? SourceState::TransferReady : SourceState::Enabled;
    }
    if (MSG == MSG_RESET) return SourceState::Enabled;
  }
  // MSG_GET and MSG_STOPFEEDER on the pending transfers end here too, whatever their return code.
  return state;
}

}  // namespace Pictavo::Dsm
