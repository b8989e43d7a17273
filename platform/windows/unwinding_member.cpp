// Compiled into every module that links the platform DLL (through its interface sources):
// joins the module's unwinder to the others at load and leaves at unload. See
// shared_unwinding.h for why a statically linked runtime needs this.
#include <unwind.h>
#include <windows.h>

#include <cstdint>

#include "platform/windows/shared_unwinding.h"

extern "C" {
// libgcc's own entry points (static copies in this module); not in any public header.
struct TPictavoDwarfEhBases {
  void* TBase;
  void* DBase;
  void* Func;
};
const void* _Unwind_Find_FDE(void* pc, TPictavoDwarfEhBases* bases);
void __register_frame_info(const void* begin, void* object);
void* __deregister_frame_info(const void* begin);
}

namespace {

// The start of this module's .eh_frame section: the section that holds the unwind entry of a
// function of this module, as this module's unwinder found it.
const void* OwnEhFrame() {
  TPictavoDwarfEhBases bases{};
  const void* entry = _Unwind_Find_FDE(reinterpret_cast<void*>(&OwnEhFrame), &bases);
  HMODULE module = nullptr;
  if (entry == nullptr ||
      !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&OwnEhFrame), &module)) {
    return nullptr;
  }
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  const auto rva = reinterpret_cast<std::uintptr_t>(entry) - reinterpret_cast<std::uintptr_t>(base);
  for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->Misc.VirtualSize) {
      return base + section->VirtualAddress;
    }
  }
  return nullptr;
}

_Unwind_Reason_Code StopAtOnce(_Unwind_Context*, void*) { return _URC_END_OF_STACK; }

class TUnwindingMember {
 public:
  TUnwindingMember() {
    // An unwinder fills its register-size table the first time it walks a stack. A module
    // that only catches what another threw would use it empty, so walk once now.
    _Unwind_Backtrace(&StopAtOnce, nullptr);
    const TPictavoUnwinder self{OwnEhFrame(), &__register_frame_info, &__deregister_frame_info};
    FSlot = PictavoJoinUnwinders(&self);
  }
  ~TUnwindingMember() { PictavoLeaveUnwinders(FSlot); }
  TUnwindingMember(const TUnwindingMember&) = delete;
  TUnwindingMember& operator=(const TUnwindingMember&) = delete;

 private:
  int FSlot = -1;
};

TUnwindingMember gMember;

}  // namespace
