#pragma once
// Checks that make a benchmark's figure trustworthy: a run whose work failed or leaked reports
// the fault instead of a time.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "platform/linux/win32_hooks.h"

namespace pictavo::bench {

// Marks the run as failed; the first fault is the one reported.
inline void Fail(benchmark::State& state, const std::string& message) {
  if (!state.error_occurred()) state.SkipWithError(message.c_str());
}

// Remembers how many global blocks and GDI objects live when it is made; Check fails the run
// when the count has changed, since a figure from a run that leaks hides the leak.
class ResourceBalance {
 public:
  ResourceBalance() : FBlocks(win32::LiveGlobalBlocks()), FGdiObjects(win32::LiveGdiObjects()) {}

  void Check(benchmark::State& state) const {
    if (win32::LiveGlobalBlocks() != FBlocks) Fail(state, "global memory blocks were left behind");
    if (win32::LiveGdiObjects() != FGdiObjects) Fail(state, "GDI objects were left behind");
  }

 private:
  std::size_t FBlocks;
  std::size_t FGdiObjects;
};

}  // namespace pictavo::bench
