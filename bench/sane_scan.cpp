// pictavo-scan against scanimage on the same job: SANE's test backend, a 200 x 200 mm page at
// 300 dpi (2362 x 2362 dots) in grey and in colour, written as PNG and as TIFF. Each program
// runs as a child process, several times; the table gives the medians of wall time, CPU time
// (user + system) and peak resident memory, and pictavo-scan's ratio to scanimage. Goals:
// within 1.1x of scanimage's wall and CPU time, and peak memory no more than one page's DIB
// above scanimage's. The figures are reported, not asserted: a missed goal shows in the table.
// A last pair lists the devices with the machine's own SANE configuration.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Run {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long peakKb = 0;
  bool ok = false;
  bool hung = false;  // killed after the time limit
};

// Runs the program with its arguments and the environment given; measured by wait4.
Run Measure(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  std::fflush(nullptr);  // the child must not write out the parent's buffered table again
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  Run run;
  if (pid < 0) return run;
  int status = 0;
  struct rusage usage {};
  // scanimage may hang in sane_exit once it has written its image (the test backend's reader
  // thread, cancelled, can leave the loader's lock held): such a run is killed and not counted.
  constexpr auto kLimit = std::chrono::seconds(30);
  pid_t done = 0;
  while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0) {
    if (std::chrono::steady_clock::now() - start > kLimit) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      run.hung = true;
      return run;
    }
    usleep(1000);
  }
  if (done != pid) return run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  run.peakKb = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

Run Median(std::vector<Run> all) {
  std::vector<Run> runs;
  for (const Run& run : all) {
    if (!run.hung) runs.push_back(run);
  }
  if (runs.empty()) return Run{};
  const auto middle = [&](auto field) {
    std::sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) { return a.*field < b.*field; });
    return runs[runs.size() / 2].*field;
  };
  Run median;
  median.wallSeconds = middle(&Run::wallSeconds);
  median.cpuSeconds = middle(&Run::cpuSeconds);
  median.peakKb = middle(&Run::peakKb);
  median.ok = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.ok; });
  return median;
}

fs::path ProgramBeside(const char* self, const char* name) {
  return fs::canonical(fs::path(self)).parent_path().parent_path() / "bin" / name;
}

}  // namespace

int main(int, char** argv) {
  constexpr int kRuns = 5;
  constexpr int kDpi = 300;
  constexpr int kDots = 2362;  // 200 mm at 300 dpi
  constexpr double kTimeGoal = 1.1;  // of scanimage's wall and CPU time
  const fs::path pictavoScan = ProgramBeside(argv[0], "pictavo-scan");
  const char* scanimage = "/usr/bin/scanimage";
  if (!fs::exists(scanimage) || !fs::exists(pictavoScan)) {
    std::fprintf(stderr, "needs %s and %s\n", scanimage, pictavoScan.c_str());
    return 1;
  }
  char pattern[] = "/tmp/pictavo-bench-sane-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  std::ofstream(dir / "dll.conf") << "test\n";
  std::ofstream(dir / "test.conf") << "number_of_devices 1\ntest-picture \"Color pattern\"\n"
                                      "tl_x 0.0\ntl_y 0.0\nbr_x 200.0\nbr_y 200.0\n";
  // LD_BIND_NOW for both: the SANE module sets it for itself (see dsm/sane/sane_runtime.cpp),
  // and scanimage can hang at its exit without it.
  const std::vector<std::string> environment{"SANE_CONFIG_DIR=" + dir.string(), "PICTAVO_DSM_NO_TTY=1",
                                             "XDG_CONFIG_HOME=" + dir.string(), "LD_BIND_NOW=1"};

  struct Job {
    const char* name;
    const char* mode;       // scanimage's --mode
    const char* pixelType;  // pictavo-scan's --pixel-type
    int bytesPerDot;
  };
  const Job jobs[] = {{"grey", "Gray", "gray", 1}, {"colour", "Color", "rgb", 3}};
  const char* formats[] = {"png", "tiff"};

  std::printf("%-12s %-10s %9s %9s %9s   %s\n", "job", "program", "wall s", "cpu s", "peak MB", "ratio (wall, cpu, peak-MB over)");
  bool allOk = true;
  for (const Job& job : jobs) {
    for (const char* format : formats) {
      const std::string extension = std::string(format) == "tiff" ? "tif" : format;
      const std::vector<std::string> scanimageArgs{scanimage, "-d", "test:0", "--mode", job.mode, "--resolution",
                                                   std::to_string(kDpi), std::string("--format=") + format, "-o",
                                                   (dir / ("scanimage." + extension)).string()};
      const std::vector<std::string> pictavoArgs{pictavoScan.string(), "--source", "test:0", "--pixel-type",
                                                 job.pixelType, "--xres", std::to_string(kDpi), "--yres",
                                                 std::to_string(kDpi), "--out",
                                                 (dir / ("pictavo-%d." + extension)).string()};
      std::vector<Run> reference, ours;
      for (int i = 0; i < kRuns; ++i) {  // interleaved, so that the machine's load falls on both
        reference.push_back(Measure(scanimageArgs, environment));
        ours.push_back(Measure(pictavoArgs, environment));
      }
      const Run a = Median(reference);
      const Run b = Median(ours);
      allOk = allOk && a.ok && b.ok;
      const std::string label = std::string(job.name) + " " + format;
      const double pageDibMb = static_cast<double>((kDots * job.bytesPerDot + 3) / 4 * 4) * kDots / (1024.0 * 1024.0);
      const double overMb = (b.peakKb - a.peakKb) / 1024.0;
      std::printf("%-12s %-10s %9.3f %9.3f %9.1f%s\n", label.c_str(), "scanimage", a.wallSeconds, a.cpuSeconds,
                  a.peakKb / 1024.0, a.ok ? "" : "   FAILED");
      std::printf("%-12s %-10s %9.3f %9.3f %9.1f   %.2fx, %.2fx, %+.1f MB (goal: %.2fx, %.2fx, %+.1f MB: one page's DIB)%s\n",
                  label.c_str(), "pictavo", b.wallSeconds, b.cpuSeconds, b.peakKb / 1024.0, b.wallSeconds / a.wallSeconds,
                  b.cpuSeconds / a.cpuSeconds, overMb, kTimeGoal, kTimeGoal, pageDibMb, b.ok ? "" : "   FAILED");
    }
  }
  // Listing with the machine's own SANE configuration (Debian enables every backend): what a
  // user without scanners waits for. pictavo-scan looks for local devices only by default.
  {
    const std::vector<std::string> machine{"PICTAVO_DSM_NO_TTY=1", "XDG_CONFIG_HOME=" + dir.string(), "LD_BIND_NOW=1"};
    std::vector<Run> reference, ours;
    for (int i = 0; i < 3; ++i) {
      reference.push_back(Measure({scanimage, "-L"}, machine));
      ours.push_back(Measure({pictavoScan.string(), "--list"}, machine));
    }
    const Run a = Median(reference);
    const Run b = Median(ours);
    std::printf("%-12s %-10s %9.3f %9.3f %9.1f\n", "list", "scanimage", a.wallSeconds, a.cpuSeconds, a.peakKb / 1024.0);
    std::printf("%-12s %-10s %9.3f %9.3f %9.1f   %.2fx wall\n", "list", "pictavo", b.wallSeconds, b.cpuSeconds,
                b.peakKb / 1024.0, b.wallSeconds / a.wallSeconds);
    allOk = allOk && b.ok;  // scanimage -L fails when it finds nothing; only its time counts
  }
  std::error_code error;
  fs::remove_all(dir, error);
  if (!allOk) std::fprintf(stderr, "a program failed: its figures mean nothing\n");
  return allOk ? 0 : 1;
}
