#pragma once
// The window classes of the framework (forms, hidden utility windows): registered once per
// process with the module handle of the program.
#include "platform/win32.h"

// Registers the class unless it exists and returns the instance handle to create its windows
// with. Raises EOutOfResources when the class cannot be registered.
HINSTANCE RegisterFrameworkClass(const char* className, WNDPROC procedure);
