#pragma once
// The test source module's window for the tests: what the manager sent it and how it answers.
// The module exports TestSourceProbe(); a test reaches it with dlopen(RTLD_NOLOAD) once the
// manager has loaded the module.
#include <functional>
#include <vector>

#include "dsm/source_interface.h"

namespace Pictavo::Test {

struct ReceivedTriplet {
  Pictavo::TW_UINT32 origin;  // pOrigin's Id, 0 for none
  Pictavo::TW_UINT32 DG;
  Pictavo::TW_UINT16 DAT;
  Pictavo::TW_UINT16 MSG;
  bool operator==(const ReceivedTriplet&) const = default;
};

struct TestSourceProbe {
  std::vector<ReceivedTriplet> received;
  // Set by DAT_ENTRYPOINT / MSG_SET and MSG_OPENDS: what the source calls back with.
  Pictavo::TDCEntryPoint entryPoint{};
  Pictavo::TDCIdentity application{};
  Pictavo::TDCIdentity self{};

  // Knobs.
  char productName[34] = {};                // the name MSG_GET gives, when not empty
  bool refuseOpen = false;                  // MSG_OPENDS answers FAILURE with refusedCondition
  bool refuseEntryPoint = false;            // DAT_ENTRYPOINT / MSG_SET answers FAILURE
  Pictavo::TW_UINT16 refusedCondition = Pictavo::TWCC_LOWMEMORY;
  bool readyWhileEnabling = false;          // MSG_ENABLEDS reports MSG_XFERREADY before it returns
  Pictavo::TW_UINT16 readyWhileEnablingAnswer = 0xFFFF;  // what the manager answered to that
  Pictavo::TW_UINT16 transfersLeft = 0;     // MSG_ENDXFER counts it down into Count
  // Run once inside the next DAT_PENDINGXFERS / MSG_RESET, as the application's code runs in a
  // source's own message loop (a message box, say).
  std::function<void()> whileResetting;
  // Run at the start of every triplet the source receives (before it answers it).
  std::function<void(const ReceivedTriplet&)> onTriplet;

  // Reports an event as a source does, through the manager's entry point.
  // (Its identity: DF_DS2, a TWAIN 2 source.)
  Pictavo::TW_UINT16 Report(Pictavo::TW_UINT16 event) {
    return entryPoint.DSM_Entry(&self, &application, Pictavo::DG_CONTROL, Pictavo::DAT_NULL, event, nullptr);
  }
};

}  // namespace Pictavo::Test
