/*
 * Stands between the SANE module and libsane: each sane_* function here looks up libsane's
 * function of the same name on its first call, keeps the pointer, and passes calls on unless the
 * script answers instead. Starts and cancels keep a set of handles and a counter that tests read
 * back, while the script both steers the answers and collects what was asked. State is shared by
 * the whole program and has no locking. The cancel counter is not reset here, so a test that needs
 * its own count must compare two readings.
 */
#include "tests/sane/sane_call_probe.h"

#include <cstring>
#include <map>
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

}  // namespace

std::size_t DevicesLeftScanning() { return Scanning().size(); }
std::size_t CancelCalls() { return gCancels; }
void RunOutOfMemoryAtNextRead() { gOutOfMemoryAtNextRead = true; }

SaneScript& Script() {
  static SaneScript script;
  return script;
}

namespace {

// Descriptors as the script changes them, kept while the program runs (SANE's own stay valid
// until the device closes; these outlive that).
const SANE_Option_Descriptor* Scripted(SANE_Handle handle, SANE_Int index, const SANE_Option_Descriptor* real) {
  static std::map<std::pair<SANE_Handle, SANE_Int>, SANE_Option_Descriptor> kept;
  const SaneScript& script = Script();
  // Option 0 is replaced before the real descriptor is looked at. The pointer leads into the
  // script itself, so it holds only while optionZero keeps its value.
  if (index == 0 && script.optionZero) return &*script.optionZero;
  if (real == nullptr || real->name == nullptr) return real;
  const bool hide = script.hidden.count(real->name) != 0;
  const bool pixels = script.inPixels.count(real->name) != 0;
  if (!hide && !pixels) return real;
  SANE_Option_Descriptor& copy = kept[{handle, index}];
  // Copied afresh on each call, so the backend's latest ranges and flags come through and an
  // earlier hide or unit change does not stick.
  copy = *real;
  if (hide) copy.cap |= SANE_CAP_INACTIVE;
  if (pixels) copy.unit = SANE_UNIT_PIXEL;
  return &copy;
}

}  // namespace

}  // namespace Pictavo::Test

extern "C" __attribute__((visibility("default"))) SANE_Status sane_start(SANE_Handle handle) {
  static const auto real = Pictavo::Test::RealSane<SANE_Status (*)(SANE_Handle)>("sane_start");
  const SANE_Status status = real(handle);
  // A failed start adds nothing, and starting the next frame of a handle already in the set still
  // leaves one entry.
  if (status == SANE_STATUS_GOOD) Pictavo::Test::Scanning().insert(handle);
  return status;
}

extern "C" __attribute__((visibility("default"))) void sane_cancel(SANE_Handle handle) {
  static const auto real = Pictavo::Test::RealSane<void (*)(SANE_Handle)>("sane_cancel");
  ++Pictavo::Test::gCancels;
  Pictavo::Test::Scanning().erase(handle);
  real(handle);
}

extern "C" __attribute__((visibility("default"))) SANE_Status sane_get_parameters(SANE_Handle handle,
                                                                                SANE_Parameters* parameters) {
  static const auto real = Pictavo::Test::RealSane<SANE_Status (*)(SANE_Handle, SANE_Parameters*)>("sane_get_parameters");
  const SANE_Status status = real(handle, parameters);
  if (const auto format = Pictavo::Test::Script().frameFormat; status == SANE_STATUS_GOOD && format) {
    // Copying the bytes lets in values such as 1000 or -1, which a cast to the enumeration could
    // not carry with defined behaviour.
    std::memcpy(&parameters->format, &*format, sizeof(int));  // as a backend writes an int
  }
  return status;
}

extern "C" __attribute__((visibility("default"))) SANE_Status sane_read(SANE_Handle handle, SANE_Byte* data,
                                                                      SANE_Int maxLength, SANE_Int* length) {
  static const auto real = Pictavo::Test::RealSane<SANE_Status (*)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*)>("sane_read");
  // The flag is cleared before the throw, so just one read fails. That read is not counted in the
  // script's reads.
  if (std::exchange(Pictavo::Test::gOutOfMemoryAtNextRead, false)) throw std::bad_alloc();
  Pictavo::Test::SaneScript& script = Pictavo::Test::Script();
  ++script.reads;
  // Good status with no bytes is not SANE_STATUS_EOF, so the caller gets no sign that the page has
  // ended.
  if (script.emptyReads) {
    *length = 0;
    return SANE_STATUS_GOOD;
  }
  return real(handle, data, maxLength, length);
}

extern "C" __attribute__((visibility("default"))) const SANE_Option_Descriptor* sane_get_option_descriptor(
    SANE_Handle handle, SANE_Int index) {
  static const auto real =
      Pictavo::Test::RealSane<const SANE_Option_Descriptor* (*)(SANE_Handle, SANE_Int)>("sane_get_option_descriptor");
  return Pictavo::Test::Scripted(handle, index, real(handle, index));
}

extern "C" __attribute__((visibility("default"))) SANE_Status sane_control_option(SANE_Handle handle, SANE_Int index,
                                                                                SANE_Action action, void* value,
                                                                                SANE_Int* info) {
  static const auto real =
      Pictavo::Test::RealSane<SANE_Status (*)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*)>("sane_control_option");
  Pictavo::Test::SaneScript& script = Pictavo::Test::Script();
  if (index == 0 && script.optionZero) {
    if (action != SANE_ACTION_GET_VALUE) return SANE_STATUS_INVAL;
    ++script.optionZeroReads;
    std::memset(value, 'x', static_cast<std::size_t>(script.optionZero->size));  // the descriptor's size, as a backend writes
    return SANE_STATUS_GOOD;
  }
  if (action == SANE_ACTION_SET_VALUE) {
    static const auto describe =
        Pictavo::Test::RealSane<const SANE_Option_Descriptor* (*)(SANE_Handle, SANE_Int)>("sane_get_option_descriptor");
    const SANE_Option_Descriptor* d = describe(handle, index);
    if (d != nullptr && d->name != nullptr && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED)) {
      SANE_Word word = 0;
      std::memcpy(&word, value, sizeof(word));
      // Noted before the backend is asked, so values it refuses show up too. A SANE_TYPE_FIXED
      // value is kept as its raw word: 1.0 is 65536.
      script.numbersSet.emplace_back(d->name, word);
    }
  }
  return real(handle, index, action, value, info);
}

