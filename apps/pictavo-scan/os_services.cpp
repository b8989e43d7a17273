#include "apps/pictavo-scan/os_services.h"

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "platform/win32.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#endif

namespace Pictavo::Scan {
namespace {

// One watch at a time: the signal handler and the console handler have no argument.
std::atomic<int> gInterruptions{0};
std::atomic<DWORD> gWatchingThread{0};

void WakeWatchingThread() { PostThreadMessageA(gWatchingThread.load(), WM_NULL, 0, 0); }

}  // namespace

#if defined(_WIN32)

void UseBinaryStandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }

bool ReserveNewFile(const std::string& path) {
  DeleteFileA(path.c_str());
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string NewTemporaryFile() {
  char folder[MAX_PATH + 1] = {};
  char name[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) return {};
  if (GetTempFileNameA(folder, "psc", 0, name) == 0) return {};  // creates the file
  return name;
}

struct TInterruptWatch::Impl {};

namespace {
// Runs on a thread of its own, where posting is safe.
BOOL WINAPI ConsoleHandler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (gInterruptions.fetch_add(1) > 0) return FALSE;  // the second one: the default, ending the program
  WakeWatchingThread();
  return TRUE;
}
}  // namespace

TInterruptWatch::TInterruptWatch() : FImpl(std::make_unique<Impl>()) {
  gInterruptions = 0;
  gWatchingThread = GetCurrentThreadId();
  SetConsoleCtrlHandler(ConsoleHandler, TRUE);
}

TInterruptWatch::~TInterruptWatch() { SetConsoleCtrlHandler(ConsoleHandler, FALSE); }

#else

void UseBinaryStandardOutput() {}

bool ReserveNewFile(const std::string& path) {
  unlink(path.c_str());  // a link goes, its target stays untouched
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string NewTemporaryFile() {
  const char* folder = std::getenv("TMPDIR");
  std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/pictavo-scan-XXXXXX";
  const int fd = mkstemp(name.data());  // made with O_EXCL, readable by this user only
  if (fd < 0) return {};
  close(fd);
  return name;
}

// The signal handler may only write to a pipe; a thread reads it and posts the wake-up, which
// takes a lock. A byte 'i' is an interruption, 'q' ends the thread.
struct TInterruptWatch::Impl {
  int pipe[2] = {-1, -1};
  struct sigaction oldInt {}, oldTerm {};
  std::thread reader;
};

namespace {
std::atomic<int> gWakePipe{-1};

void OnSignal(int signal) {
  if (gInterruptions.fetch_add(1) > 0) {
    // The second one: what the signal does without a watch.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  const char byte = 'i';
  [[maybe_unused]] const auto written = write(gWakePipe.load(), &byte, 1);
}
}  // namespace

TInterruptWatch::TInterruptWatch() : FImpl(std::make_unique<Impl>()) {
  if (::pipe(FImpl->pipe) != 0) throw std::runtime_error("cannot watch for Ctrl-C: no pipe");
  gInterruptions = 0;
  gWatchingThread = GetCurrentThreadId();
  gWakePipe = FImpl->pipe[1];
  const int readEnd = FImpl->pipe[0];
  FImpl->reader = std::thread([readEnd] {
    char byte = 0;
    while (read(readEnd, &byte, 1) == 1 && byte != 'q') WakeWatchingThread();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &FImpl->oldInt);
  sigaction(SIGTERM, &action, &FImpl->oldTerm);
}

TInterruptWatch::~TInterruptWatch() {
  sigaction(SIGINT, &FImpl->oldInt, nullptr);
  sigaction(SIGTERM, &FImpl->oldTerm, nullptr);
  const char byte = 'q';
  [[maybe_unused]] const auto written = write(FImpl->pipe[1], &byte, 1);
  FImpl->reader.join();
  gWakePipe = -1;
  close(FImpl->pipe[0]);
  close(FImpl->pipe[1]);
}

#endif

bool TInterruptWatch::Interrupted() const { return gInterruptions.load() > 0; }

}  // namespace Pictavo::Scan
