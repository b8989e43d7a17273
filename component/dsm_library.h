#pragma once
// The Data Source Manager library "TWAIN_32.DLL": loaded when a component is made, its entry
// point bound to the process-wide DSM_Entry, and released again by the component.
#include <cstdint>

#include "platform/win32.h"

namespace Pictavo {

class TDsmLibrary {
 public:
  TDsmLibrary() = default;  // holds nothing until Bind
  ~TDsmLibrary() { Release(); }
  TDsmLibrary(const TDsmLibrary&) = delete;
  TDsmLibrary& operator=(const TDsmLibrary&) = delete;

  // Loads the library and binds DSM_Entry; Value() is then the result of the load.
  void Bind();
  bool Present() const { return FHandle >= kLowestHandleValue; }  // below: a load error, no manager
  std::uint32_t Value() const { return FHandle; }
  // Frees the library if this object holds it; afterwards no manager is present.
  void Release();

 private:
  std::uint32_t FHandle = 0;
};

}  // namespace Pictavo
