/*
 * Stands in front of libsane's sane_start, sane_cancel and sane_read, so that tests can see which
 * devices still scan and can make a read run out of memory. Each wrapper finds the library's own
 * function on its first call, which needs libsane to be loaded by then, and forwards to it. A
 * successful start adds the handle to a shared set and a cancel removes it.
 */
#include "tests/sane/sane_call_probe.h"

#include <dlfcn.h>
#include <sane/sane.h>

#include <new>
#include <set>
#include <stdexcept>
#include <utility>

namespace Pictavo::Test {
namespace {

std::set<SANE_Handle>& Scanning() {
  static std::set<SANE_Handle> scanning;
  return scanning;
}
std::size_t gCancels = 0;
bool gOutOfMemoryAtNextRead = false;

template <class Function>
Function Real(const char* name) {
  // libsane is the module's dependency, loaded privately: found by name, not by RTLD_NEXT.
  void* library = dlopen("libsane.so.1", RTLD_NOW | RTLD_NOLOAD);
  void* symbol = library != nullptr ? dlsym(library, name) : nullptr;
  // Gives back only the reference that dlopen just took. The module's own reference keeps the
  // library loaded and the symbol valid.
  if (library != nullptr) dlclose(library);
  if (symbol == nullptr) throw std::runtime_error("libsane is not loaded");
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

std::size_t DevicesLeftScanning() { return Scanning().size(); }
std::size_t CancelCalls() { return gCancels; }
void RunOutOfMemoryAtNextRead() { gOutOfMemoryAtNextRead = true; }

}  // namespace Pictavo::Test

extern "C" __attribute__((visibility("default"))) SANE_Status sane_start(SANE_Handle handle) {
  static const auto real = Pictavo::Test::Real<SANE_Status (*)(SANE_Handle)>("sane_start");
  const SANE_Status status = real(handle);
  // Starting the next page on the same handle does not count twice, as the set holds each handle
  // once.
  if (status == SANE_STATUS_GOOD) Pictavo::Test::Scanning().insert(handle);
  return status;
}

extern "C" __attribute__((visibility("default"))) void sane_cancel(SANE_Handle handle) {
  static const auto real = Pictavo::Test::Real<void (*)(SANE_Handle)>("sane_cancel");
  ++Pictavo::Test::gCancels;
  Pictavo::Test::Scanning().erase(handle);
  real(handle);
}

extern "C" __attribute__((visibility("default"))) SANE_Status sane_read(SANE_Handle handle, SANE_Byte* data,
                                                                      SANE_Int maxLength, SANE_Int* length) {
  static const auto real = Pictavo::Test::Real<SANE_Status (*)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*)>("sane_read");
  // The exchange disarms the flag, so a single read fails. The handle stays in the set until
  // somebody cancels it.
  if (std::exchange(Pictavo::Test::gOutOfMemoryAtNextRead, false)) throw std::bad_alloc();
  return real(handle, data, maxLength, length);
}
