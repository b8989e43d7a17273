#pragma once
// The Data Source Manager library: loaded when a component is made, its entry point bound to
// the process-wide DSM_Entry, and released again by the component.
#include <cstdint>
#include <span>

#include "platform/win32.h"

namespace Pictavo {

// The manager libraries a component tries, in order, unless the application chose one:
// 64-bit Windows has only the TWAIN Working Group's "TWAINDSM.DLL" (no 64-bit TWAIN_32.DLL
// exists); 32-bit Windows takes it where it is installed and otherwise the "TWAIN_32.DLL" that
// comes with Windows; on Linux our own manager answers to "TWAIN_32.DLL".
std::span<const char* const> DefaultManagerLibraries();

class TDsmLibrary {
 public:
  TDsmLibrary() = default;  // holds nothing until Bind
  ~TDsmLibrary() { Release(); }
  TDsmLibrary(const TDsmLibrary&) = delete;
  TDsmLibrary& operator=(const TDsmLibrary&) = delete;

  // Loads the first of DefaultManagerLibraries() that loads and has DSM_Entry, and binds it.
  void Bind();
  bool Present() const { return FModule != HMODULE{}; }
  // The library loaded ("TWAINDSM.DLL", ...), or null when no manager is present.
  const char* Name() const { return FName; }
  // Frees the library if this object holds it; afterwards no manager is present.
  void Release();

 private:
  // Held as the module handle itself: on 64-bit Windows it is a 64-bit address.
  HMODULE FModule{};
  const char* FName = nullptr;
};

}  // namespace Pictavo
