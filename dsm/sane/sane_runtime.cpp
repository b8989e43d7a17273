#include "dsm/sane/sane_runtime.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sane/sane.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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

namespace {

// How long the listing child may take: local backends probe USB and ports within seconds;
// network ones wait for answers that may never come.
constexpr int kLocalListingSeconds = 30;
constexpr int kNetworkListingSeconds = 90;
// More than the most devices' strings take; a child that sends more is not believed.
constexpr std::size_t kMaxListingBytes = kMaxDevices * 3 * (TW_STR32_CHARS + 2) + 16;

// What the listing child sends: the status of sane_get_devices, then each device's name,
// vendor and model, each ended by a zero byte.
std::string EncodeListing(SANE_Status status, const SANE_Device** list) {
  std::string bytes(reinterpret_cast<const char*>(&status), sizeof(status));
  for (std::size_t i = 0; status == SANE_STATUS_GOOD && list != nullptr && list[i] != nullptr && i < kMaxDevices; ++i) {
    // One more than fits shows a name that would be cut: such a device cannot be named.
    for (const std::string& field : {Bounded(list[i]->name, TW_STR32_CHARS + 1), Bounded(list[i]->vendor, TW_STR32_CHARS),
                                     Bounded(list[i]->model, TW_STR32_CHARS)}) {
      bytes += field;
      bytes += '\0';
    }
  }
  return bytes;
}

// In the child: lists the devices and sends them, then ends without running anything of the
// parent's (no atexit handler, no static destructor, no stdio buffer written twice).
[[noreturn]] void ListInChild(int out, bool sanePrepared) {
  SANE_Int version = 0;
  SANE_Status status = sanePrepared ? SANE_STATUS_GOOD : sane_init(&version, nullptr);
  const SANE_Device** list = nullptr;
  if (status == SANE_STATUS_GOOD) status = sane_get_devices(&list, NetworkWanted() ? SANE_FALSE : SANE_TRUE);
  const std::string bytes = EncodeListing(status, list);
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t written = write(out, bytes.data() + sent, bytes.size() - sent);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    sent += static_cast<std::size_t>(written);
  }
  _exit(0);
}

// In the parent: everything the child sends until it closes its end, within the deadline.
// Nothing when it takes longer (it is killed), dies, or sends more than a list can hold.
std::optional<std::string> ReceiveListing(int in, pid_t child, int seconds) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool whole = false;
  while (!whole && bytes.size() <= kMaxListingBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{in, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (polled < 0 && errno != EINTR) break;
    if (polled <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  if (!whole) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool exited = whole && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!exited || bytes.size() > kMaxListingBytes) return std::nullopt;
  return bytes;
}

// The devices in what the child sent: whole fields only.
std::vector<DeviceInfo> DecodeListing(const std::string& bytes, SANE_Status& status) {
  std::vector<DeviceInfo> devices;
  status = SANE_STATUS_IO_ERROR;
  if (bytes.size() < sizeof(status)) return devices;
  std::memcpy(&status, bytes.data(), sizeof(status));
  std::vector<std::string> fields;
  for (std::size_t at = sizeof(status); at < bytes.size();) {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) break;  // a field without its end is dropped
    fields.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  for (std::size_t i = 0; i + 3 <= fields.size(); i += 3) devices.push_back({fields[i], fields[i + 1], fields[i + 2]});
  return devices;
}

}  // namespace

std::vector<DeviceInfo> DiscoverDevices() {
  std::vector<DeviceInfo> devices;
  Runtime& runtime = TheRuntime();
  // The backends of a device closed since are let go: listing loads none into this process.
  if (runtime.ready && runtime.openDevices == 0) {
    sane_exit();
    runtime.ready = false;
  }
  BindBackendsNow();
  // sane_get_devices loads every backend SANE is configured with, and a backend stays loaded
  // with its libraries and threads (tens of megabytes with Debian's configuration): a child
  // process lists the devices and takes them with it when it ends. A device opened later
  // loads its own backend only (sane_open).
  int channel[2] = {-1, -1};
  if (pipe2(channel, O_CLOEXEC) != 0) {
    Note("SANE devices cannot be listed: no pipe to a child process");
    return devices;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    ListInChild(channel[1], runtime.ready);
  }
  close(channel[1]);
  if (child < 0) {
    close(channel[0]);
    Note("SANE devices cannot be listed: no child process");
    return devices;
  }
  const int seconds = NetworkWanted() ? kNetworkListingSeconds : kLocalListingSeconds;
  const std::optional<std::string> listing = ReceiveListing(channel[0], child, seconds);
  close(channel[0]);
  if (!listing) {
    Note("SANE did not list its devices within " + std::to_string(seconds) + " s; none are offered");
    return devices;
  }
  SANE_Status status = SANE_STATUS_GOOD;
  for (DeviceInfo& info : DecodeListing(*listing, status)) {
    if (info.name.size() > TW_STR32_CHARS || !IsUsableSourceName(info.name)) {
      Note("skipping the SANE device \"" + info.name + "\": its name does not fit a TWAIN ProductName");
      continue;
    }
    devices.push_back(std::move(info));
  }
  if (status != SANE_STATUS_GOOD) {
    Note(std::string("SANE could not list its devices: ") + sane_strstatus(status));
  }
  return devices;
}

}  // namespace Pictavo::Dsm::Sane
