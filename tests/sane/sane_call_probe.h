#pragma once
// Watches the SANE module's sane_start and sane_cancel: the test program defines both (and
// exports them, ENABLE_EXPORTS), so the module's calls come here first and go on to libsane.
// A device is "scanning" from a sane_start until its sane_cancel. sane_read comes here too, so
// that a test can make memory run out in the middle of a page, and sane_read,
// sane_get_option_descriptor, sane_control_option and sane_get_parameters answer as a
// SaneScript says (a backend's faults, on top of the test backend).
#include <dlfcn.h>
#include <sane/sane.h>

#include <cstddef>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pictavo::Test {

// Devices started and not cancelled since.
std::size_t DevicesLeftScanning();
std::size_t CancelCalls();
// The module's next sane_read throws std::bad_alloc instead of reading, as the module's own
// allocations would while it puts a page together.
void RunOutOfMemoryAtNextRead();

// libsane's own function of that name: the module's dependency, loaded privately, so found by
// name rather than by RTLD_NEXT.
template <class Function>
Function RealSane(const char* name) {
  void* library = dlopen("libsane.so.1", RTLD_NOW | RTLD_NOLOAD);
  void* symbol = library != nullptr ? dlsym(library, name) : nullptr;
  if (library != nullptr) dlclose(library);
  if (symbol == nullptr) throw std::runtime_error("libsane is not loaded");
  return reinterpret_cast<Function>(symbol);
}

// How the scripted calls differ from what the test backend answers.
struct SaneScript {
  // Option 0 is described so; reading its value writes as many bytes as this size says, as a
  // backend does.
  std::optional<SANE_Option_Descriptor> optionZero;
  std::set<std::string> hidden;  // options described as inactive
  std::set<std::string> inPixels;  // options described with SANE_UNIT_PIXEL
  std::optional<int> frameFormat;  // written into every answer of sane_get_parameters
  bool emptyReads = false;         // every sane_read succeeds with 0 bytes
  // What came to the backend.
  int optionZeroReads = 0;  // while optionZero stands
  std::vector<std::pair<std::string, SANE_Word>> numbersSet;
  int reads = 0;
};
// The script of this test program's calls; each SaneSourceTest starts with an empty one.
SaneScript& Script();

}  // namespace Pictavo::Test
