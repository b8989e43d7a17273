/*
 * Decides, from constant data alone, whether a TWAIN source in a given state may be sent a
 * triplet, and which state its answer leaves the source in. The first question is a table lookup
 * followed by a test of the state's bit. The second is a chain of cases on triplet and return
 * code, which neither consults the table nor checks that the triplet was allowed. Nothing is
 * remembered between calls: the caller holds the state, asks before sending, and keeps what
 * StateAfter returns.
 */
#include "protocol/triplet_states.h"

#include <algorithm>
#include <array>

namespace Pictavo {
namespace {

// Sets one bit for each state from first to last, both included: StatesFrom(4, 6) gives 0x70. A
// state must be 0 to 7 to fit the byte; a first above last gives 0, which allows no state.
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
// 0xC0: the first strip of a memory transfer is asked for in state 6 and the following ones in 7,
// so that triplet needs both.
constexpr std::uint8_t kReadyOn = StatesFrom(6, 7);

// As the TWAIN standard gives the valid states of each operation. Capabilities and the layout
// are negotiated in state 4 only; they can be read while the source runs.
constexpr std::array kRules{
    TTripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_GET, kAnyOpen},
    TTripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, kAnyOpen},
    TTripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_GETDEFAULT, kAnyOpen},
    TTripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT, kAnyOpen},
    TTripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_SET, kOpenOnly},
    TTripletRule{DG_CONTROL, DAT_CAPABILITY, MSG_RESET, kOpenOnly},
    TTripletRule{DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, kOpenOnly},
    TTripletRule{DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, kOpenOnly},
    TTripletRule{DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, kEnabledOnly},
    TTripletRule{DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, kEnabledOn},
    TTripletRule{DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, kAnyOpen},
    TTripletRule{DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, kReadyOn},
    TTripletRule{DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, kReadyOnly},
    TTripletRule{DG_CONTROL, DAT_PENDINGXFERS, MSG_STOPFEEDER, kReadyOnly},
    TTripletRule{DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, kOpenToReady},
    TTripletRule{DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, kOpenToReady},
    TTripletRule{DG_CONTROL, DAT_SETUPFILEXFER, MSG_GETDEFAULT, kOpenToReady},
    TTripletRule{DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, kOpenToReady},
    TTripletRule{DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, kOpenOnly},
    TTripletRule{DG_CONTROL, DAT_STATUS, MSG_GET, kAnyOpen},
    TTripletRule{DG_IMAGE, DAT_IMAGEINFO, MSG_GET, kReadyOn},
    TTripletRule{DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, kOpenToReady},
    TTripletRule{DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT, kOpenToReady},
    TTripletRule{DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, kOpenOnly},
    TTripletRule{DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, kOpenOnly},
    TTripletRule{DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, kReadyOnly},
    TTripletRule{DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, kReadyOn},
    TTripletRule{DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, kReadyOnly, false},
    TTripletRule{DG_IMAGE, DAT_PALETTE8, MSG_GET, kOpenToReady},
};

// All three parts have to match, because message numbers are shared: MSG_GET alone occurs with
// many data argument types.
constexpr bool Is(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_UINT32 wantDG, TW_UINT16 wantDAT,
                  TW_UINT16 wantMSG) {
  return DG == wantDG && DAT == wantDAT && MSG == wantMSG;
}

}  // namespace

// A hit points into the constant table, so it stays valid and is not the caller's to free.
const TTripletRule* FindTripletRule(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG) {
  const auto* rule = std::find_if(kRules.begin(), kRules.end(), [&](const TTripletRule& candidate) {
    return Is(DG, DAT, MSG, candidate.FDG, candidate.FDAT, candidate.FMSG);
  });
  return rule == kRules.end() ? nullptr : rule;
}

bool ListedAsValidIn(TSourceState state, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG) {
  const TTripletRule* rule = FindTripletRule(DG, DAT, MSG);
  // The null test has to come first, as AllowsState dereferences the rule.
  return rule != nullptr && AllowsState(*rule, state);
}

TSourceState StateAfter(TSourceState state, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_UINT16 rc,
                       const void* pData) {
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY && rc == TWRC_SUCCESS) {
    if (MSG == MSG_OPENDS && state == TSourceState::Closed) return TSourceState::Open;
    // Unlike MSG_OPENDS, this applies from every state, so a source closed while enabled still
    // ends at 3.
    if (MSG == MSG_CLOSEDS) return TSourceState::Closed;
    return state;
  }
  if (DG == DG_CONTROL && DAT == DAT_USERINTERFACE) {
    // CHECKSTATUS from MSG_ENABLEDS: the source could not do without its dialog and shows
    // it; it is enabled all the same.
    const bool enabled = rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS;
    if ((MSG == MSG_ENABLEDS || MSG == MSG_ENABLEDSUIONLY) && enabled) return TSourceState::Enabled;
    if (MSG == MSG_DISABLEDS && rc == TWRC_SUCCESS) return TSourceState::Open;
    return state;
  }
  if (Is(DG, DAT, MSG, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET) || Is(DG, DAT, MSG, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET)) {
    // A cancelled page also goes to 7, since MSG_ENDXFER still has to end the transfer. Other
    // codes, such as TWRC_FAILURE, keep the state.
    return rc == TWRC_XFERDONE || rc == TWRC_CANCEL ? TSourceState::Transferring : state;
  }
  if (Is(DG, DAT, MSG, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET)) {
    // A strip (SUCCESS), the last strip (XFERDONE) or a cancel: the transfer has begun.
    return rc == TWRC_SUCCESS || rc == TWRC_XFERDONE || rc == TWRC_CANCEL ? TSourceState::Transferring : state;
  }
  // The record is read only after a successful MSG_ENDXFER; MSG_GET and MSG_STOPFEEDER fall
  // through and keep the state.
  if (DG == DG_CONTROL && DAT == DAT_PENDINGXFERS && rc == TWRC_SUCCESS) {
    if (MSG == MSG_ENDXFER) {
      // 0xFFFF (-1): the source cannot tell how many remain, but some do.
      const auto* pending = static_cast<const TDCPendingXfers*>(pData);
      return pending->Count != 0 ? TSourceState::TransferReady : TSourceState::Enabled;
    }
    if (MSG == MSG_RESET) return TSourceState::Enabled;
  }
  return state;
}

}  // namespace Pictavo
