// The platform DLL's register of the modules whose unwinders share their tables.
// Plain static storage only: it is used while modules load and unload, before and after
// any static constructor or destructor of this DLL runs. Everything runs on the loader's
// lock (DllMain) or on the program's one GUI thread, so no lock of our own is taken.
#include "platform/windows/shared_unwinding.h"

#include <cstddef>

namespace Pictavo::Win32 {
namespace {

constexpr int kMaxModules = 32;
// libgcc's `struct object` is six pointers in this runtime; room for more costs nothing.
struct TFrameObject {
  void* Words[16];
};

struct TMember {
  TPictavoUnwinder Unwinder;
  int Joins;  // copies of the member in the module; 0: free slot
};

TMember gMembers[kMaxModules];
// gObjects[i][j]: the registration of module j's tables with module i's unwinder.
TFrameObject gObjects[kMaxModules][kMaxModules];
bool gRegistered[kMaxModules][kMaxModules];

// An unwinder that finds the module's code knows its tables already: the shared runtime's, to
// which the start-up code of every module gives them while it is in the process.
void Register(int into, int tablesOf) {
  void* bases[3] = {};
  if (gMembers[into].Unwinder.FindFrame(const_cast<void*>(gMembers[tablesOf].Unwinder.Code), bases) != nullptr) {
    return;
  }
  gObjects[into][tablesOf] = TFrameObject{};
  gMembers[into].Unwinder.RegisterFrames(gMembers[tablesOf].Unwinder.EhFrame, &gObjects[into][tablesOf]);
  gRegistered[into][tablesOf] = true;
}

void Deregister(int from, int tablesOf) {
  if (!gRegistered[from][tablesOf]) return;
  gMembers[from].Unwinder.DeregisterFrames(gMembers[tablesOf].Unwinder.EhFrame);
  gRegistered[from][tablesOf] = false;
}

}  // namespace
}  // namespace Pictavo::Win32

using namespace Pictavo::Win32;

extern "C" int PictavoJoinUnwinders(const TPictavoUnwinder* module) {
  if (module == nullptr || module->EhFrame == nullptr || module->Code == nullptr ||
      module->RegisterFrames == nullptr || module->DeregisterFrames == nullptr || module->FindFrame == nullptr) {
    return -1;
  }
  int free = -1;
  for (int i = 0; i < kMaxModules; ++i) {
    if (gMembers[i].Joins > 0 && gMembers[i].Unwinder.EhFrame == module->EhFrame) {
      ++gMembers[i].Joins;
      return i;
    }
    if (gMembers[i].Joins == 0 && free < 0) free = i;
  }
  if (free < 0) return -1;
  gMembers[free] = TMember{*module, 1};
  for (int other = 0; other < kMaxModules; ++other) {
    if (other == free || gMembers[other].Joins == 0) continue;
    Register(free, other);
    Register(other, free);
  }
  return free;
}

extern "C" void PictavoLeaveUnwinders(int slot) {
  if (slot < 0 || slot >= kMaxModules || gMembers[slot].Joins == 0) return;
  if (--gMembers[slot].Joins > 0) return;
  for (int other = 0; other < kMaxModules; ++other) {
    if (other == slot || gMembers[other].Joins == 0) continue;
    Deregister(other, slot);
    Deregister(slot, other);
  }
  gMembers[slot] = TMember{};
}
