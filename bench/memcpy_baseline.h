#pragma once
// The yardstick of the image benchmarks: copying as many bytes with memcpy, measured in the same
// run as the work it is compared with, so that the ratio holds whatever the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace Pictavo::Bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Two buffers of `bytes`, touched once so that no page fault counts; Time() copies one into the
// other and gives the seconds it took.
class MemcpyBaseline {
 public:
  explicit MemcpyBaseline(std::size_t bytes) : FFrom(bytes, std::byte{0x5A}), FTo(bytes, std::byte{0}) {}
  double Time() {
    const Clock::time_point start = Clock::now();
    std::memcpy(FTo.data(), FFrom.data(), FFrom.size());
    benchmark::DoNotOptimize(FTo.data());
    benchmark::ClobberMemory();
    return SecondsSince(start);
  }

 private:
  std::vector<std::byte> FFrom;
  std::vector<std::byte> FTo;
};

// The work's and the memcpy's times over the iterations. On a busy machine every run is slowed
// by whatever else runs, never sped up, so the least disturbed run of each is the figure: Report
// prints both minimums per iteration, in milliseconds, the work's in memcpys beside the goal
// ("MISSED" in the label where it is above it), and how noisy the runs were (the work's median
// over its minimum).
class RatioToMemcpy {
 public:
  void Add(double work, double copy) {
    FWork.push_back(work);
    FCopy.push_back(copy);
  }
  // `what` names the case in the label, before the verdict.
  void Report(benchmark::State& state, double goal, const std::string& what = {}) const {
    if (FWork.empty()) return;
    const double work = *std::min_element(FWork.begin(), FWork.end());
    const double copy = *std::min_element(FCopy.begin(), FCopy.end());
    if (copy <= 0) return;
    std::vector<double> sorted = FWork;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    state.counters["work_ms"] = work * 1e3;
    state.counters["memcpy_ms"] = copy * 1e3;
    state.counters["ratio"] = work / copy;
    state.counters["goal"] = goal;
    state.counters["noise"] = work > 0 ? median / work : 0;
    const bool met = work / copy <= goal;
    state.SetLabel(what + (what.empty() || met ? "" : " ") + (met ? "" : "MISSED"));
  }

 private:
  std::vector<double> FWork;
  std::vector<double> FCopy;
};

}  // namespace Pictavo::Bench
