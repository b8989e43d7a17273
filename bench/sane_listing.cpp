// What listing the sources costs a program of the component, with the machine's own SANE
// configuration (Debian enables every backend) against an empty one: the listing's wall time,
// the process's own peak memory (VmHWM) after it has also scanned one page from the virtual
// scanner, and the SANE backends left mapped in it. Each run is a fresh process (this program
// again, with --run), through the real manager and the SANE module beside it, as every program
// of the component lists its sources when it is loaded. Goal: the same peak with either
// configuration, and no backend left behind. The figures are reported, not asserted.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dsm/source_interface.h"
#include "dsm/terminal.h"
#include "platform/win32.h"

namespace {

using namespace Pictavo;
namespace fs = std::filesystem;

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

int MappedBackends() {
  std::set<std::string> backends;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t at = line.find("/libsane-");
    if (at != std::string::npos) backends.insert(line.substr(at));
  }
  return static_cast<int>(backends.size());
}

// One run: lists the sources, scans a page from the virtual scanner, prints its figures.
int RunOnce() {
  const HMODULE module = LoadLibraryA("TWAIN_32.DLL");
  if (module < 32) return 2;
  const auto entry = reinterpret_cast<TDSMEntryProc>(GetProcAddress(module, "DSM_Entry"));
  if (entry == nullptr) return 2;
  TDCIdentity app{};
  app.Version.MajorNum = 1;
  app.ProtocolMajor = 1;
  app.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(app.ProductName, "sane listing bench");
  HWND parent = 0;
  const auto start = std::chrono::steady_clock::now();
  if (entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS) return 3;
  int sources = 0;
  TDCIdentity source{};
  for (TW_UINT16 rc = entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source);
       rc == TWRC_SUCCESS && sources < 1000; rc = entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source)) {
    ++sources;
  }
  const double listingMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  TDCIdentity scanner{};
  std::strcpy(scanner.ProductName, "Pictavo Virtual Scanner");
  bool scanned = false;
  if (entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &scanner) == TWRC_SUCCESS) {
    TDCUserInterface ui{};
    if (entry(&app, &scanner, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS) {
      MSG msg{};
      bool ready = false;
      for (int taken = 0; !ready && taken < 1000 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++taken) {
        TDCEvent event{&msg, MSG_NULL};
        ready = entry(&app, &scanner, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT &&
                event.TWMessage == MSG_XFERREADY;
      }
      TW_UINT32 handle = 0;
      if (ready && entry(&app, &scanner, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle) == TWRC_XFERDONE) {
        scanned = handle != 0;
        GlobalFree(static_cast<HGLOBAL>(handle));
      }
      TDCPendingXfers pending{};
      entry(&app, &scanner, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
      entry(&app, &scanner, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
      entry(&app, &scanner, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    }
    entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &scanner);
  }
  entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
  std::printf("%.1f %ld %d %d\n", listingMs, StatusKb("VmHWM:"), MappedBackends(), sources);
  return scanned ? 0 : 4;
}

struct Figures {
  double listingMs = 0;
  long peakKb = 0;
  int backends = 0;
  int sources = 0;
  bool ok = false;
};

// This program with --run, its output read back; killed after a minute.
Figures Measure(const fs::path& self, const std::vector<std::string>& environment) {
  int out[2];
  Figures figures;
  if (pipe(out) != 0) return figures;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    execl(self.c_str(), self.c_str(), "--run", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return figures;
  }
  alarm(60);  // a run that hangs ends the bench as failed rather than holding it
  std::string text;
  char chunk[256];
  for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  alarm(0);
  figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
               std::sscanf(text.c_str(), "%lf %ld %d %d", &figures.listingMs, &figures.peakKb, &figures.backends,
                           &figures.sources) == 4;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) return RunOnce();
  const fs::path self = fs::canonical("/proc/self/exe");
  char pattern[] = "/tmp/pictavo-bench-listing-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  fs::create_directory(dir / "empty");
  std::ofstream(dir / "empty" / "dll.conf") << "# no backend\n";
  unsetenv("PICTAVO_TWAIN_SOURCES");  // the SANE module beside the manager
  unsetenv("SANE_CONFIG_DIR");        // the machine's own configuration, unless the run says otherwise
  const std::vector<std::string> common{"XDG_CONFIG_HOME=" + dir.string(),
                                        std::string(Pictavo::Dsm::kNoTerminalVariable) + "=1"};
  struct Configuration {
    const char* name;
    std::vector<std::string> environment;
  };
  std::vector<Configuration> configurations{{"machine", common}, {"empty", common}};
  configurations[1].environment.push_back("SANE_CONFIG_DIR=" + (dir / "empty").string());

  std::printf("%-10s %12s %10s %9s %8s\n", "SANE conf", "listing ms", "peak MB", "backends", "sources");
  bool allOk = true;
  for (const Configuration& configuration : configurations) {
    std::vector<Figures> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(Measure(self, configuration.environment));
    const bool ok = std::all_of(runs.begin(), runs.end(), [](const Figures& f) { return f.ok; });
    allOk = allOk && ok;
    const auto median = [&](auto field) {
      std::sort(runs.begin(), runs.end(), [&](const Figures& a, const Figures& b) { return a.*field < b.*field; });
      return runs[1].*field;
    };
    std::printf("%-10s %12.1f %10.1f %9d %8d%s\n", configuration.name, median(&Figures::listingMs),
                median(&Figures::peakKb) / 1024.0, median(&Figures::backends), median(&Figures::sources),
                ok ? "" : "   FAILED");
  }
  std::printf("goal: the same peak with either configuration, and 0 backends left in the process\n");
  std::error_code error;
  fs::remove_all(dir, error);
  return allOk ? 0 : 1;
}
