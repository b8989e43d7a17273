#pragma once
// Joins this module's unwinder to the others when the module starts, and leaves when it ends:
// one member per module (an inline variable), in every module that includes the framework,
// however it was linked. See shared_unwinding.h for why 32-bit Windows needs this.
#if defined(_WIN32) && !defined(__SEH__) && !defined(__USING_SJLJ_EXCEPTIONS__)
#include <unwind.h>
#include <windows.h>

#include <cstdint>

#include "platform/windows/shared_unwinding.h"

extern "C" {
// libgcc's own entry points (this module's unwinder: the static copy, or the shared
// libgcc_s_dw2-1.dll's for a module linked with it); not in any public header.
const void* _Unwind_Find_FDE(void* pc, void* bases);
void __register_frame_info(const void* begin, void* object);
void* __deregister_frame_info(const void* begin);
}

namespace Pictavo::Unwinding {

// The shared GCC runtime's unwinder: where the start-up code of a module with a static runtime
// registers that module's tables when the shared one is in the process already.
inline const void* SharedFindFrame(void* pc, void* bases) {
  const HMODULE shared = GetModuleHandleA("libgcc_s_dw2-1.dll");
  if (shared == nullptr) return nullptr;
  const FARPROC find = GetProcAddress(shared, "_Unwind_Find_FDE");
  if (find == nullptr) return nullptr;
  return reinterpret_cast<const void* (*)(void*, void*)>(reinterpret_cast<void (*)()>(find))(pc, bases);
}

// The start of the section that holds `entry` (an unwind entry) in the module of `code`.
inline const void* SectionStartOf(const void* code, const void* entry) {
  HMODULE module = nullptr;
  if (entry == nullptr ||
      !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(code), &module)) {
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

inline _Unwind_Reason_Code StopAtOnce(_Unwind_Context*, void*) { return _URC_END_OF_STACK; }

class TMember {
 public:
  TMember() {
    void* const code = reinterpret_cast<void*>(&StopAtOnce);
    void* bases[3] = {};
    const void* entry = _Unwind_Find_FDE(code, bases);
    if (entry == nullptr) {
      // The start-up code gave this module's tables to the shared runtime's unwinder, not to
      // its own: find them there, and register them with this module's unwinder as well, or
      // it could not even start a walk.
      entry = SharedFindFrame(code, bases);
      FEhFrame = SectionStartOf(code, entry);
      if (FEhFrame == nullptr) return;  // no tables anywhere: this module cannot unwind at all
      __register_frame_info(FEhFrame, &FOwnTables);
      FOwnRegistered = true;
    } else {
      FEhFrame = SectionStartOf(code, entry);
    }
    // An unwinder fills its register-size table the first time it walks a stack. A module
    // that only catches what another threw would use it empty, so walk once now.
    _Unwind_Backtrace(&StopAtOnce, nullptr);
    const TPictavoUnwinder self{FEhFrame, code, &__register_frame_info, &__deregister_frame_info,
                                &_Unwind_Find_FDE};
    FSlot = PictavoJoinUnwinders(&self);
  }
  ~TMember() {
    PictavoLeaveUnwinders(FSlot);
    if (FOwnRegistered) __deregister_frame_info(FEhFrame);
  }
  TMember(const TMember&) = delete;
  TMember& operator=(const TMember&) = delete;

 private:
  // libgcc's `struct object` is six pointers in this runtime; room for more costs nothing.
  void* FOwnTables[16] = {};
  const void* FEhFrame = nullptr;
  bool FOwnRegistered = false;
  int FSlot = -1;
};

// One per module: an inline variable is merged across the module's translation units.
inline TMember gMember;

}  // namespace Pictavo::Unwinding
#endif
