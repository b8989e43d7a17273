#pragma once
// The shared types of the component unit: the setting enumerations, the events and the
// engine's notification messages.
#include <cstdint>

#include "platform/framework/classes.h"
#include "platform/framework/closure.h"
#include "protocol/setting_types.h"
#include "protocol/twain_messages.h"
#include "twain/twain_events.h"

namespace Pictavo {

// Events: the sender is always the component.
// hDIB: a packed DIB's global memory handle, pointer-sized (32 bits on 32-bit Windows).
using TPctRawDataEvent = TClosure<TObject*, THandle>;

// Which Data Source Manager the component loads.
//   dsmDefault   the libraries of DefaultManagerLibraries() in their order (Pictavo's own on
//                Linux; TWAINDSM.DLL, else TWAIN_32.DLL, on 32-bit Windows; TWAINDSM.DLL on 64-bit),
//                unless $PICTAVO_TWAIN_MANAGER says "twaindsm" (or "pictavo"/"twain_32").
//   dsmTwain32   "TWAIN_32.DLL": Pictavo's own manager (libtwain_32.so) on Linux.
//   dsmTwainDsm  "TWAINDSM.DLL": the TWAIN Working Group's manager (libtwaindsm.so on Linux).
enum TPctDataSourceManager : std::uint8_t { dsmDefault, dsmTwain32, dsmTwainDsm };

class TPictavo;

}  // namespace Pictavo
