// pictavo-scan against scanimage on the same job: SANE's test backend, a 200 x 200 mm page in
// grey, colour and lineart at 300 and 600 dpi, one page from the glass and a batch of the ten
// sheets the backend's document feeder holds (--feeder against --source 'Automatic Document
// Feeder' --batch). Each pair writes the same work: PNG against PNG, an uncompressed TIFF
// (--uncompressed) against scanimage's TIFF, which it never compresses, and PNM against PNM.
// Two jobs are shown beside scanimage's but not judged, being different work: our default TIFF,
// which is compressed, and our BMP (rows bottom up, colour blue first) against its PNM. Each program runs as a child process, several times,
// the two alternating; the table gives the medians of wall time, CPU time (user + system) and
// peak resident memory, pictavo-scan's ratio to scanimage, and the goal beside it: within 1.1x
// of scanimage's wall and CPU time and peak memory no more than one page's DIB above its, 1.2x
// for the small jobs (a 10 dpi page, listing the test backend's devices). The figures are
// reported, not asserted: a missed goal shows in the table as "MISSED".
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
Run Measure(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            std::chrono::seconds limit) {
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
  pid_t done = 0;
  while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0) {
    if (std::chrono::steady_clock::now() - start > limit) {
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

struct Pair {
  std::vector<std::string> scanimage, ours;
  std::chrono::seconds limit{30};  // a run that takes longer is taken for hung
};

struct Goal {
  double time;      // of scanimage's wall and CPU time; 0: not judged
  double overMb;    // peak memory over scanimage's; < 0: not judged
};

// Runs both programs alternately and prints their medians and our ratios beside the goal.
// False when a program failed.
bool Compare(const std::string& label, const Pair& pair, const std::vector<std::string>& environment, int runs,
             const Goal& goal, bool referenceMayFail = false) {
  std::vector<Run> reference, ours;
  for (int i = 0; i < runs; ++i) {  // interleaved, so that the machine's load falls on both
    reference.push_back(Measure(pair.scanimage, environment, pair.limit));
    ours.push_back(Measure(pair.ours, environment, pair.limit));
  }
  const Run a = Median(reference);
  const Run b = Median(ours);
  const double wall = b.wallSeconds / a.wallSeconds;
  const double cpu = b.cpuSeconds / a.cpuSeconds;
  const double overMb = (b.peakKb - a.peakKb) / 1024.0;
  std::printf("%-34s %-10s %9.3f %9.3f %9.1f%s\n", label.c_str(), "scanimage", a.wallSeconds, a.cpuSeconds,
              a.peakKb / 1024.0, a.ok || referenceMayFail ? "" : "   FAILED");
  std::string judged = "not judged: a different job";
  if (goal.time > 0) {
    char text[160];
    const bool met = wall <= goal.time && cpu <= goal.time && (goal.overMb < 0 || overMb <= goal.overMb);
    if (goal.overMb >= 0) {
      std::snprintf(text, sizeof(text), "goal: %.2fx, %.2fx, %+.1f MB%s", goal.time, goal.time, goal.overMb,
                    met ? "" : "   MISSED");
    } else {
      std::snprintf(text, sizeof(text), "goal: %.2fx, %.2fx%s", goal.time, goal.time, met ? "" : "   MISSED");
    }
    judged = text;
  }
  std::printf("%-34s %-10s %9.3f %9.3f %9.1f   %.2fx, %.2fx, %+.1f MB   (%s)%s\n", label.c_str(), "pictavo",
              b.wallSeconds, b.cpuSeconds, b.peakKb / 1024.0, wall, cpu, overMb, judged.c_str(), b.ok ? "" : "   FAILED");
  return b.ok && (a.ok || referenceMayFail);
}

}  // namespace

int main(int, char** argv) {
  constexpr int kRuns = 5;
  constexpr double kTimeGoal = 1.1;        // of scanimage's wall and CPU time
  constexpr double kSmallJobGoal = 1.2;    // a 10 dpi page, a listing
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

  struct Mode {
    const char* name;
    const char* mode;       // scanimage's --mode
    const char* depth;      // scanimage's --depth (the test backend's lineart is 1-bit grey)
    const char* pixelType;  // pictavo-scan's --pixel-type
    int bitsPerDot;
  };
  const Mode modes[] = {
      {"grey", "Gray", "8", "gray", 8}, {"colour", "Color", "8", "rgb", 24}, {"lineart", "Gray", "1", "bw", 1}};
  struct Format {
    const char* name;
    const char* theirs;  // scanimage's --format and extension
    const char* ours;    // our file's extension
    bool uncompressed;   // --uncompressed
    bool judged;         // the same work on both sides
  };
  const Format formats[] = {{"png", "png", "png", false, true},
                            {"tiff stored", "tiff", "tif", true, true},
                            {"pnm", "pnm", "pnm", false, true},
                            {"bmp (vs pnm)", "pnm", "bmp", false, false},
                            {"tiff ours packed", "tiff", "tif", false, false}};
  // One page from the glass, or (batch) every sheet of the feeder, each into a file of its own.
  const auto pair = [&](const Mode& mode, const Format& format, int dpi, bool batch) {
    Pair p;
    p.scanimage = {scanimage, "-d", "test:0", "--mode", mode.mode, "--depth", mode.depth, "--resolution", std::to_string(dpi),
                   std::string("--format=") + format.theirs};
    const std::string theirs = (dir / (std::string("scanimage-%d.") + format.theirs)).string();
    if (batch) {
      p.scanimage.insert(p.scanimage.end(), {"--source", "Automatic Document Feeder", "--batch=" + theirs});
    } else {
      p.scanimage.insert(p.scanimage.end(), {"-o", (dir / (std::string("scanimage.") + format.theirs)).string()});
    }
    p.ours = {pictavoScan.string(), "--source", "test:0", "--pixel-type", mode.pixelType, "--xres", std::to_string(dpi),
              "--yres", std::to_string(dpi), "--out", (dir / (std::string("pictavo-%d.") + format.ours)).string()};
    if (format.uncompressed) p.ours.push_back("--uncompressed");
    if (batch) {
      p.ours.push_back("--feeder");
      p.limit = std::chrono::seconds(300);
    }
    return p;
  };

  std::printf("%-34s %-10s %9s %9s %9s   %s\n", "job", "program", "wall s", "cpu s", "peak MB", "ratio (wall, cpu, peak-MB over)");
  bool allOk = true;
  for (const bool batch : {false, true}) {
    for (const int dpi : {300, 600}) {
      const int dots = dpi * 200 * 10 / 254;  // 200 mm
      for (const Mode& mode : modes) {
        const double pageDibMb = static_cast<double>((dots * mode.bitsPerDot + 31) / 32 * 4) * dots / (1024.0 * 1024.0);
        for (const Format& format : formats) {
          // The batch repeats the page's judged jobs ten times: the others are left out there.
          if (batch && !format.judged) continue;
          const std::string label =
              std::string(mode.name) + " " + std::to_string(dpi) + " " + format.name + (batch ? " x10 feeder" : "");
          const Goal goal = format.judged ? Goal{kTimeGoal, pageDibMb} : Goal{0, -1};
          const int runs = batch ? 3 : dpi > 300 ? 3 : kRuns;
          allOk = Compare(label, pair(mode, format, dpi, batch), environment, runs, goal) && allOk;
        }
      }
    }
  }
  // Almost all fixed cost: start-up, opening the device, the end of the run.
  allOk = Compare("grey 10 png", pair(modes[0], formats[0], 10, false), environment, kRuns * 2, Goal{kSmallJobGoal, -1}) && allOk;
  // Listing the test backend's one device. scanimage -L fails when it finds nothing; only its
  // time counts.
  allOk = Compare("list test backend", Pair{{scanimage, "-L"}, {pictavoScan.string(), "--list"}}, environment, kRuns * 2,
                  Goal{kSmallJobGoal, -1}, true) && allOk;
  // Listing with the machine's own SANE configuration (Debian enables every backend): what a
  // user without scanners waits for. pictavo-scan looks for local devices only by default, so
  // it does less than scanimage here: shown, not judged.
  const std::vector<std::string> machine{"PICTAVO_DSM_NO_TTY=1", "XDG_CONFIG_HOME=" + dir.string(), "LD_BIND_NOW=1"};
  allOk = Compare("list machine's SANE", Pair{{scanimage, "-L"}, {pictavoScan.string(), "--list"}}, machine, 3, Goal{0, -1},
                  true) && allOk;
  std::error_code error;
  fs::remove_all(dir, error);
  if (!allOk) std::fprintf(stderr, "a program failed: its figures mean nothing\n");
  return allOk ? 0 : 1;
}
