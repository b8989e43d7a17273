#pragma once
// The page the image benchmarks work on: a US letter sheet, 8.5 x 11 inches, at the resolutions
// and bit depths applications scan documents at (1-bit text, 8-bit grey, 24-bit colour).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace Pictavo::Bench {

constexpr double kLetterWidthInches = 8.5;
constexpr double kLetterHeightInches = 11.0;

struct LetterPage {
  int dpi;
  std::uint16_t bits;
  int width;  // dots
  int height;
};

// The page a benchmark run stands for, from the arguments LetterPageArguments registers.
inline LetterPage PageOf(const benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  return LetterPage{dpi, static_cast<std::uint16_t>(state.range(1)),
                    static_cast<int>(std::lround(kLetterWidthInches * dpi)),
                    static_cast<int>(std::lround(kLetterHeightInches * dpi))};
}

// Every resolution with every bit depth. A page takes milliseconds, so a short run per case
// is steady enough and keeps the whole suite to a few seconds.
inline void LetterPageArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"dpi", "bits"})
      ->ArgsProduct({{100, 200, 300}, {1, 8, 24}})
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.05);
}

// The bytes of one page's packed DIB: processed per iteration, and the page's size in memory.
inline void ReportPageBytes(benchmark::State& state, std::uint64_t dibBytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dibBytes));
  state.counters["dib_bytes"] =
      benchmark::Counter(static_cast<double>(dibBytes), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

}  // namespace Pictavo::Bench
