#pragma once
// The yardstick of the image benchmarks: copying as many bytes with memcpy, measured in the same
// run as the work it is compared with, so that the ratio holds whatever the machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstring>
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

// Sums of the work's and the memcpy's times over the iterations; Report prints both per
// iteration, in milliseconds, and the work's time in memcpys.
class RatioToMemcpy {
 public:
  void Add(double work, double copy) {
    FWork += work;
    FCopy += copy;
    ++FRuns;
  }
  void Report(benchmark::State& state, double goal) const {
    if (FRuns == 0 || FCopy <= 0) return;
    state.counters["work_ms"] = FWork / FRuns * 1e3;
    state.counters["memcpy_ms"] = FCopy / FRuns * 1e3;
    state.counters["ratio"] = FWork / FCopy;
    state.counters["goal"] = goal;
  }

 private:
  double FWork = 0;
  double FCopy = 0;
  int FRuns = 0;
};

}  // namespace Pictavo::Bench
