#pragma once
// Exceptions that cross module boundaries with a statically linked GCC runtime (Windows).
//
// Every module of ours (the packages, the platform DLL, the programs) carries its own copy of
// libgcc's DWARF unwinder, because the runtime is linked statically so that nothing but
// Windows' own DLLs is needed. A copy knows only the unwind tables registered with it, and a
// module registers just its own: an exception thrown in one module and caught in another would
// end the program. The platform DLL therefore keeps a register of all modules, and every
// module joins it when it is loaded (unwinding_member.cpp, compiled into each module through
// the platform's interface): each module's tables are registered with every other module's
// unwinder, and taken out again when a module is unloaded.
//
// What stays per module: each copy of the C++ runtime has its own record of the exception
// being handled. std::current_exception() and `throw;` therefore work only in the module
// whose catch block is active; code that hands an exception to another module passes an
// std::exception_ptr (see TApplication::HandleException).
#include <cstdint>

extern "C" {

struct TPictavoUnwinder {
  const void* EhFrame;                                // the module's .eh_frame section
  void (*RegisterFrames)(const void* begin, void* object);  // its unwinder's __register_frame_info
  void* (*DeregisterFrames)(const void* begin);             // and __deregister_frame_info
};

// Joins a module: returns its slot, or -1 when the register is full. Joining the same
// tables again (a module with two copies of the member) returns the same slot.
int PictavoJoinUnwinders(const TPictavoUnwinder* module);
// Leaves: the module's tables are taken out of every other unwinder and theirs out of its own.
void PictavoLeaveUnwinders(int slot);

}
