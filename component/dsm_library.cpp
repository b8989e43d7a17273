#include "component/dsm_library.h"

#include "platform/win32.h"
#include "twain/dsm_entry.h"

namespace Pictavo {
namespace {

// Keeps the process's error mode changed for one scope and puts the previous one back on
// every way out.
class TErrorModeScope {
 public:
  explicit TErrorModeScope(UINT mode) : FPrevious(SetErrorMode(mode)) {}
  ~TErrorModeScope() { SetErrorMode(FPrevious); }
  TErrorModeScope(const TErrorModeScope&) = delete;
  TErrorModeScope& operator=(const TErrorModeScope&) = delete;

 private:
  UINT FPrevious;
};

}  // namespace

void TDsmLibrary::Bind() {
  Release();
  {
    TErrorModeScope quiet(SEM_NOOPENFILEERRORBOX);  // a missing library shows no system box
    FHandle = HandleValue(LoadLibraryA("TWAIN_32.DLL"));
  }
  if (!Present()) return;
  FARPROC entry = GetProcAddress(HandleFromValue<HMODULE>(FHandle), "DSM_Entry");
  if (entry == nullptr) {
    // A library without the entry point cannot be called: treat it as no manager at all,
    // so that no engine operation ever calls through an unbound DSM_Entry.
    Release();
    return;
  }
  // Through void(*)(), the one function type that converts to any other without a warning.
  DSM_Entry = reinterpret_cast<TDSMEntryProc>(reinterpret_cast<void (*)()>(entry));
}

void TDsmLibrary::Release() {
  if (Present()) FreeLibrary(HandleFromValue<HMODULE>(FHandle));
  FHandle = 0;
}

}  // namespace Pictavo
