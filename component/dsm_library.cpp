#include "component/dsm_library.h"

#include <cstdlib>
#include <type_traits>

#include "platform/ascii_text.h"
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

// Compared at full width: a 64-bit module's handle may have nothing in its lower 32 bits.
template <class Module>
bool IsLoadError(Module module) {
  if constexpr (std::is_pointer_v<Module>) {
    return reinterpret_cast<std::uintptr_t>(module) < kLowestHandleValue;
  } else {
    return module < kLowestHandleValue;
  }
}

}  // namespace

std::span<const char* const> DefaultManagerLibraries() {
#if defined(_WIN64)
  static constexpr const char* kNames[] = {"TWAINDSM.DLL"};
#elif defined(_WIN32)
  static constexpr const char* kNames[] = {"TWAINDSM.DLL", "TWAIN_32.DLL"};
#else
  static constexpr const char* kNames[] = {"TWAIN_32.DLL"};
#endif
  return kNames;
}

std::span<const char* const> TDsmLibrary::DefaultLibraries() {
  static constexpr const char* kTwainDsmOnly[] = {kTwainDsm};
  static constexpr const char* kTwain32Only[] = {kTwain32};
  if (const char* chosen = std::getenv(kManagerVariable); chosen != nullptr && *chosen != '\0') {
    if (SameTextAscii(chosen, "twaindsm")) return kTwainDsmOnly;
    if (SameTextAscii(chosen, "pictavo") || SameTextAscii(chosen, "twain_32")) return kTwain32Only;
    // Anything else is no choice: the platform's order, as without the variable.
  }
  return DefaultManagerLibraries();
}

void TDsmLibrary::Bind(std::span<const char* const> names) {
  Release();
  FWanted = names.empty() ? kTwain32 : names.front();
  for (const char* name : names) {
    HMODULE module{};
    {
      TErrorModeScope quiet(SEM_NOOPENFILEERRORBOX);  // a missing library shows no system box
      module = LoadLibraryA(name);
    }
    if (IsLoadError(module)) continue;
    FARPROC entry = GetProcAddress(module, "DSM_Entry");
    if (entry == nullptr) {
      // A library without the entry point cannot be called: it is no manager, so that no
      // engine operation ever calls through an unbound DSM_Entry.
      FreeLibrary(module);
      continue;
    }
    FModule = module;
    FName = name;
    // Through void(*)(), the one function type that converts to any other without a warning.
    DSM_Entry = reinterpret_cast<TDSMEntryProc>(reinterpret_cast<void (*)()>(entry));
    return;
  }
}

void TDsmLibrary::Release() {
  if (Present()) FreeLibrary(FModule);
  FModule = HMODULE{};
  FName = nullptr;
}

}  // namespace Pictavo
