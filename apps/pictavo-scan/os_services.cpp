#include "apps/pictavo-scan/os_services.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/win32.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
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

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::FILE* CreateNewFile(const std::string& path) {
  DeleteFileA(path.c_str());
  const int fd = _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* stream = _fdopen(fd, "w+b");
  if (stream == nullptr) _close(fd);
  return stream;
}

// A file opened without sharing its deletion cannot be replaced by name while it is open.
bool NamesOpenFile(const std::string& path, std::FILE*) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

std::optional<std::string> IrreplaceableKind(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a directory";
  return std::nullopt;
}

// An open file of the CRT cannot be renamed: closed first. No one else can take the name of a
// file open without delete sharing, which is how the CRT opens it.
std::string PublishFile(std::FILE* stream, const std::string& from, const std::string& to) {
  if (std::fclose(stream) != 0) {
    const std::string why = std::strerror(errno);
    DeleteFileA(from.c_str());
    return why;
  }
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    DeleteFileA(from.c_str());
    return "the file cannot be renamed (error " + std::to_string(GetLastError()) + ")";
  }
  return {};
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

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

std::FILE* CreateNewFile(const std::string& path) {
  unlink(path.c_str());  // a link goes, its target stays untouched
  // Readable too: libtiff reads back the directories it links.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "w+b");
  if (stream == nullptr) close(fd);
  return stream;
}

bool NamesOpenFile(const std::string& path, std::FILE* stream) {
  struct stat named {}, opened {};
  if (lstat(path.c_str(), &named) != 0 || fstat(fileno(stream), &opened) != 0) return false;
  return S_ISREG(named.st_mode) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

std::optional<std::string> IrreplaceableKind(const std::string& path) {
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0) return std::nullopt;
  const mode_t type = named.st_mode & S_IFMT;
  if (type == S_IFREG || type == S_IFLNK) return std::nullopt;
  if (type == S_IFIFO) return "a FIFO";
  if (type == S_IFCHR) return "a character device";
  if (type == S_IFBLK) return "a block device";
  if (type == S_IFDIR) return "a directory";
  if (type == S_IFSOCK) return "a socket";
  return "not a regular file";
}

// rename(2) replaces a link at the destination; it never follows one. The stream stays open
// until the file is seen under its new name.
std::string PublishFile(std::FILE* stream, const std::string& from, const std::string& to) {
  const auto giveUp = [&](const std::string& why, const std::string& name) {
    if (NamesOpenFile(name, stream)) unlink(name.c_str());
    std::fclose(stream);
    return why;
  };
  if (std::fflush(stream) != 0) return giveUp(std::strerror(errno), from);
  if (!NamesOpenFile(from, stream)) return giveUp(from + " was replaced while it was written", from);
  if (rename(from.c_str(), to.c_str()) != 0) return giveUp(std::strerror(errno), from);
  if (!NamesOpenFile(to, stream)) {
    struct stat named {};
    if (lstat(to.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) unlink(to.c_str());  // a link swapped in: never ours
    std::fclose(stream);
    return from + " was replaced while it was written";
  }
  if (std::fclose(stream) != 0) {  // the last bytes did not reach it: no whole file
    const std::string why = std::strerror(errno);
    unlink(to.c_str());
    return why;
  }
  return {};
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
