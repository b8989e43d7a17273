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
  static constexpr const char kTwain32[] = "TWAIN_32.DLL";
  static constexpr const char kTwainDsm[] = "TWAINDSM.DLL";  // libtwaindsm.so on Linux
  // The environment variable that chooses the default manager ("twaindsm", or "pictavo").
  static constexpr const char kManagerVariable[] = "PICTAVO_TWAIN_MANAGER";
  // What the default choice tries: the one library $PICTAVO_TWAIN_MANAGER names, else
  // DefaultManagerLibraries().
  static std::span<const char* const> DefaultLibraries();

  TDsmLibrary() = default;  // holds nothing until Bind
  ~TDsmLibrary() { Release(); }
  TDsmLibrary(const TDsmLibrary&) = delete;
  TDsmLibrary& operator=(const TDsmLibrary&) = delete;

  // Loads the first of `names` that loads and has DSM_Entry, and binds it.
  void Bind(std::span<const char* const> names = DefaultLibraries());
  bool Present() const { return FModule != HMODULE{}; }
  // The library loaded ("TWAINDSM.DLL", ...), or null when no manager is present.
  const char* Name() const { return FName; }
  // The first library the last Bind tried: the one to name when none was found.
  const char* Wanted() const { return FWanted; }
  // Frees the library if this object holds it; afterwards no manager is present.
  void Release();

 private:
  // Held as the module handle itself: on 64-bit Windows it is a 64-bit address.
  HMODULE FModule{};
  const char* FName = nullptr;
  const char* FWanted = kTwain32;
};

}  // namespace Pictavo
