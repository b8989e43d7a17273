#pragma once
// Checks that make a benchmark's figure trustworthy: a run whose work failed or leaked reports
// the fault instead of a time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/linux/win32_hooks.h"

namespace Pictavo::Bench {

// Marks the run as failed; the first fault is the one reported.
inline void Fail(benchmark::State& state, const std::string& message) {
  if (!state.error_occurred()) state.SkipWithError(message.c_str());
}

// Remembers how many global blocks and GDI objects live when it is made; Check fails the run
// when the count has changed, since a figure from a run that leaks hides the leak.
class ResourceBalance {
 public:
  ResourceBalance() : FBlocks(Win32::LiveGlobalBlocks()), FGdiObjects(Win32::LiveGdiObjects()) {}

  void Check(benchmark::State& state) const {
    if (Win32::LiveGlobalBlocks() != FBlocks) Fail(state, "global memory blocks were left behind");
    if (Win32::LiveGdiObjects() != FGdiObjects) Fail(state, "GDI objects were left behind");
  }

 private:
  std::size_t FBlocks;
  std::size_t FGdiObjects;
};

// The console report, counting the runs that failed.
class FailureCountingReporter : public benchmark::ConsoleReporter {
 public:
  // In colour on a terminal only, as the library's own default report.
  FailureCountingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) == 1 ? OO_Color : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) ++FFailures;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  int Failures() const { return FFailures; }

 private:
  int FFailures = 0;
};

// Runs the registered benchmarks as BENCHMARK_MAIN does (--benchmark_out still writes a file),
// but exits with 1 when a run failed, so that a broken benchmark does not pass for a slow one.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailureCountingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Failures() == 0 ? 0 : 1;
}

}  // namespace Pictavo::Bench
