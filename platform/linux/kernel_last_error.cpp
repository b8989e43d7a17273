// The calling thread's last error code, as kernel32 keeps it.
#include "platform/linux/win32_api.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}  // namespace

extern "C" {

DWORD WINAPI GetLastError() { return tLastError; }

void WINAPI SetLastError(DWORD dwErrCode) { tLastError = dwErrCode; }

}  // extern "C"
