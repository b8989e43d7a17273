#include "platform/framework/window_class.h"

#include <string>

#include "platform/framework/sysutils.h"

HINSTANCE RegisterFrameworkClass(const char* className, WNDPROC procedure) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA existing{};
  if (GetClassInfoA(instance, className, &existing)) return instance;

  WNDCLASSA wc{};
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.lpszClassName = className;
  // Another thread may have registered it between the two calls; that is as good.
  if (RegisterClassA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw EOutOfResources("Cannot register the window class " + std::string(className));
  }
  return instance;
}
