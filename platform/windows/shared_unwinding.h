#pragma once
// Exceptions that cross module boundaries on 32-bit Windows, where GCC unwinds by DWARF tables
// that each module registers at run time (x86-64 unwinds through Windows' own tables, which
// every unwinder reads: nothing of this is needed there).
//
// Our modules (the packages, the platform DLL, the sources and programs) link the GCC runtime
// statically, so that they need nothing but Windows' own DLLs: each carries its own copy of
// libgcc's unwinder, and a copy knows only the tables registered with it. An application may
// link the runtime statically too, or use the shared libgcc_s_dw2-1.dll, whose unwinder is then
// the one that the start-up code of every module gives its tables to. The platform DLL keeps a
// register of all modules and their unwinders, and every module that includes the framework
// joins it when it starts (unwinding_member.h, an inline variable in each module): each
// module's tables are registered with every unwinder that does not know them yet, and taken out
// again when the module leaves.
//
// What stays per module: each copy of the C++ runtime has its own record of the exception
// being handled. std::current_exception() and `throw;` therefore work only in the module
// whose catch block is active; code that hands an exception to another module passes an
// std::exception_ptr (see TApplication::HandleException).

extern "C" {

struct TPictavoUnwinder {
  const void* EhFrame;  // the module's .eh_frame section
  const void* Code;     // an address in the module's code
  // The module's unwinder: its __register_frame_info, __deregister_frame_info and
  // _Unwind_Find_FDE (the last tells whether it knows another module's tables already).
  void (*RegisterFrames)(const void* begin, void* object);
  void* (*DeregisterFrames)(const void* begin);
  const void* (*FindFrame)(void* pc, void* bases);
};

// Joins a module: returns its slot, or -1 when the register is full. Joining the same
// tables again (a module with two copies of the member) returns the same slot.
int PictavoJoinUnwinders(const TPictavoUnwinder* module);
// Leaves: the module's tables are taken out of every other unwinder and theirs out of its own.
void PictavoLeaveUnwinders(int slot);

}
