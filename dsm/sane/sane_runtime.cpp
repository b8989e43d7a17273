#include "dsm/sane/sane_runtime.h"

#include <pthread.h>
#include <sane/sane.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dsm/notes.h"
#include "dsm/source_names.h"
#include "protocol/twain_records.h"

namespace Pictavo::Dsm::Sane {
namespace {

// Workaround for SANE backends whose reader thread sane_cancel cancels in the middle of a call:
// libsane's dll backend opens the backends with lazy binding unless LD_BIND_NOW is set, and a
// thread cancelled while the dynamic loader binds a symbol for it leaves the loader's lock held
// for ever, so that the next dlopen or dlclose of the process (sane_exit, the manager loading
// modules) hangs. Bound at load, the backends never take that lock while they scan. A value
// the user set is left alone.
void BindBackendsNow() { setenv("LD_BIND_NOW", "1", 0); }

// The same hazard at the end of a thread: glibc loads libgcc_s, under the loader's lock, for
// the first thread of the process that is cancelled or exits by unwinding, and SANE cancels
// its reader threads asynchronously. One thread of ours that exits so first has it loaded, so
// no reader thread of a backend takes that lock as it dies.
void* ExitByUnwinding(void*) { pthread_exit(nullptr); }

void LoadThreadUnwinder() {
  pthread_t thread{};
  if (pthread_create(&thread, nullptr, &ExitByUnwinding, nullptr) == 0) pthread_join(thread, nullptr);
}

// libsane: initialised on first use and afresh with each manager session, so that a session
// sees the configuration and the devices of its time. sane_exit is called only between
// sessions, never at the end of the process: by then the backends' own static objects are
// destroyed, and some backends (genesys, for one) crash in sane_exit. What is left the
// process's end releases.
struct Runtime {
  bool ready = false;
  int openDevices = 0;  // sane_exit would close them under their sources

  bool Init() {
    BindBackendsNow();
    static const bool unwinderLoaded = (LoadThreadUnwinder(), true);
    static_cast<void>(unwinderLoaded);
    SANE_Int version = 0;
    ready = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    if (!ready) Note("libsane did not initialise; no SANE devices are offered");
    return ready;
  }
};

Runtime& TheRuntime() {
  static Runtime* runtime = new Runtime();  // never destroyed, see above
  return *runtime;
}

// A backend's string, at most `limit` characters, or nothing when it has none.
std::string Bounded(SANE_String_Const text, std::size_t limit) {
  if (text == nullptr) return {};
  return std::string(text, strnlen(text, limit));
}

bool NetworkWanted() {
  const char* value = std::getenv(kNetworkVariable);
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// More devices than this are not attached to one machine; the list is cut there.
constexpr std::size_t kMaxDevices = 256;

}  // namespace

bool EnsureSane() {
  Runtime& runtime = TheRuntime();
  return runtime.ready || runtime.Init();
}

void DeviceOpened() { ++TheRuntime().openDevices; }
void DeviceClosed() { --TheRuntime().openDevices; }

std::vector<DeviceInfo> DiscoverDevices() {
  std::vector<DeviceInfo> devices;
  Runtime& runtime = TheRuntime();
  if (runtime.ready && runtime.openDevices == 0) {
    sane_exit();
    runtime.ready = false;
  }
  if (!EnsureSane()) return devices;
  const SANE_Device** list = nullptr;
  const SANE_Status status = sane_get_devices(&list, NetworkWanted() ? SANE_FALSE : SANE_TRUE);
  if (status != SANE_STATUS_GOOD || list == nullptr) {
    Note(std::string("SANE could not list its devices: ") + sane_strstatus(status));
    return devices;
  }
  for (std::size_t i = 0; list[i] != nullptr && i < kMaxDevices; ++i) {
    const SANE_Device& device = *list[i];
    // One more than fits shows a name that would be cut: such a device cannot be named.
    DeviceInfo info{Bounded(device.name, TW_STR32_CHARS + 1), Bounded(device.vendor, TW_STR32_CHARS),
                    Bounded(device.model, TW_STR32_CHARS)};
    if (info.name.size() > TW_STR32_CHARS || !IsUsableSourceName(info.name)) {
      Note("skipping the SANE device \"" + info.name + "\": its name does not fit a TWAIN ProductName");
      continue;
    }
    devices.push_back(std::move(info));
  }
  return devices;
}

}  // namespace Pictavo::Dsm::Sane
