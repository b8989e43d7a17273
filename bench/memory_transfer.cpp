// Memory transfers against the native road. Two figures:
// - pictavo-scan scanning the virtual scanner's 1200 dpi colour page (its whole bed, 8.5 x 11.69
//   inches: 10200 x 14028 dots, 409 MiB of pixels) through memory transfers into a PNG file: its
//   peak resident size beside the peak of the same run for an almost empty page (50 dpi). Goal:
//   within 16 MiB of it, whatever the page's size.
//   The same page twice into one TIFF of every page, and once to standard output as PNG: both
//   take the strips as they come too (the TIFF's pages spooled beside it), so their peaks
//   stand beside the same goal.
// - the transfer alone, through the component and the real manager, for a 300 dpi colour page:
//   the bytes a second of the memory transfer taken strip by strip (no page held) and of the
//   native transfer (one DIB). Goal: the memory transfer at least as fast (ratio >= 1).
// The figures are reported, not asserted; a run that wrote no page or leaked fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/private_manager.h"
#include "bench/program_peak.h"
#include "bench/run_checks.h"
#include "component/pictavo.h"
#include "platform/framework/forms.h"
#include "protocol/global_memory.h"

namespace {

using namespace Pictavo::Bench;
using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kPeakGoalMiB = 16.0;

const PrivateManagerEnvironment* gEnvironment = nullptr;

// pictavo-scan, one colour page at `dpi` through memory transfers into a PNG file.
ProgramPeak MemoryTransferPeak(int dpi) {
  const std::string resolution = std::to_string(dpi);
  const std::filesystem::path directory = gEnvironment->Directory();
  ProgramPeak peak = ScanProgramPeak({"--source", "Pictavo Virtual Scanner", "--transfer", "memory", "--xres", resolution,
                                      "--yres", resolution, "--pixel-type", "rgb", "--count", "1", "--out",
                                      (directory / ("memory-" + resolution + "-%d.png")).string()},
                                     directory / ("memory-" + resolution + "-1.png"));
  std::error_code ignored;
  std::filesystem::remove(directory / ("memory-" + resolution + "-1.png"), ignored);
  return peak;
}

// The 1200 dpi colour page through memory transfers: twice into one TIFF, or once to standard
// output as PNG.
ProgramPeak LargePagesPeak(bool standardOutput) {
  const std::filesystem::path directory = gEnvironment->Directory();
  const std::filesystem::path page = directory / (standardOutput ? "stdout.png" : "pages.tif");
  std::vector<std::string> args{"--source", "Pictavo Virtual Scanner", "--transfer", "memory", "--xres", "1200",
                                "--yres", "1200", "--pixel-type", "rgb"};
  if (standardOutput) {
    args.insert(args.end(), {"--count", "1", "--out", "-", "--format", "png"});
  } else {
    args.insert(args.end(), {"--count", "2", "--out", page.string()});
  }
  ProgramPeak peak = ScanProgramPeak(args, page, standardOutput);
  std::error_code ignored;
  std::filesystem::remove(page, ignored);
  return peak;
}

ProgramPeak gEmptyPage;
ProgramPeak gLargePage;
ProgramPeak gTiffPages;
ProgramPeak gStandardOutput;

void BM_ScanProgramPeakByPageSize(benchmark::State& state) {
  for (auto _ : state) {
    if (!gEmptyPage.failure.empty()) Fail(state, gEmptyPage.failure);
    if (!gLargePage.failure.empty()) Fail(state, gLargePage.failure);
    if (!gTiffPages.failure.empty()) Fail(state, gTiffPages.failure);
    if (!gStandardOutput.failure.empty()) Fail(state, gStandardOutput.failure);
  }
  state.counters["peak_1200dpi_MiB"] = gLargePage.peakMiB;
  state.counters["peak_1200dpi_2_pages_one_tiff_MiB"] = gTiffPages.peakMiB;
  state.counters["peak_1200dpi_stdout_MiB"] = gStandardOutput.peakMiB;
  state.counters["peak_50dpi_MiB"] = gEmptyPage.peakMiB;
  state.counters["page_MiB"] = 10200.0 * 14028.0 * 3.0 / kMiB;
  state.counters["goal_MiB"] = gEmptyPage.peakMiB + kPeakGoalMiB;
  state.counters["ratio"] = gLargePage.peakMiB / (gEmptyPage.peakMiB + kPeakGoalMiB);  // of the goal
}
BENCHMARK(BM_ScanProgramPeakByPageSize)->Iterations(1);

// An application's form with the component, taking each page by the mechanism given and
// counting its bytes: strips as they come, or the native DIB, freed at once.
class TransferForm {
 public:
  explicit TransferForm(Pictavo::TPctTransfer mechanism) : FForm(new TForm(nullptr)), FPictavo(new Pictavo::TPictavo(FForm)) {
    Application->SetMainForm(FForm);
    FPictavo->SetXRes(300);
    FPictavo->SetYRes(300);
    FPictavo->SetPixelType(Pictavo::ptRGB);
    FPictavo->SetXFerCount(1);
    FPictavo->SetXFerMech(mechanism);
    Pictavo::TTransferOptions options;
    options.AssemblePages = false;
    FPictavo->SetTransferOptions(options);
    FPictavo->SetOnStrip(Pictavo::TPctStripEvent::Of<&TransferForm::Strip>(this));
    FPictavo->SetOnRawData(Pictavo::TPctRawDataEvent::Of<&TransferForm::Native>(this));
  }
  ~TransferForm() {
    Application->SetMainForm(nullptr);
    FForm->Free();
  }
  TransferForm(const TransferForm&) = delete;
  TransferForm& operator=(const TransferForm&) = delete;

  // The bytes of one page, and the seconds it took.
  std::pair<std::size_t, double> Scan() {
    FBytes = 0;
    const Clock::time_point start = Clock::now();
    FPictavo->acquire(false);
    while (FPictavo->Acquiring() && !Application->Terminated()) Application->HandleMessage();
    return {FBytes, std::chrono::duration<double>(Clock::now() - start).count()};
  }
  Pictavo::TPctTransfer Used() const { return FPictavo->TransferUsed(); }

 private:
  void Strip(TObject*, const Pictavo::TPctStrip& strip) { FBytes += std::size_t{strip.Columns} * 3 * strip.Rows; }
  void Native(TObject*, std::uint32_t hDIB) {
    const Pictavo::TGlobalBlock block(HandleFromValue<HGLOBAL>(hDIB));
    FBytes += GlobalSize(block.Handle());
  }

  TForm* FForm;
  Pictavo::TPictavo* FPictavo;
  std::size_t FBytes = 0;
};

// The best of the iterations: on a busy machine the least disturbed run is the figure.
double BestBytesPerSecond(benchmark::State& state, Pictavo::TPctTransfer mechanism) {
  const ResourceBalance balance;
  double best = 0;
  {
    TransferForm form(mechanism);
    for (auto _ : state) {
      const auto [bytes, seconds] = form.Scan();
      if (bytes == 0 || form.Used() != mechanism) Fail(state, "the page did not come by the mechanism asked for");
      if (seconds > 0) best = std::max(best, static_cast<double>(bytes) / seconds);
    }
  }
  balance.Check(state);
  return best;
}

double gNativeBytesPerSecond = 0;

void BM_NativeTransfer(benchmark::State& state) {
  gNativeBytesPerSecond = BestBytesPerSecond(state, Pictavo::xfNative);
  state.counters["MiB_per_s"] = gNativeBytesPerSecond / kMiB;
}
BENCHMARK(BM_NativeTransfer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MemoryTransfer(benchmark::State& state) {
  const double memory = BestBytesPerSecond(state, Pictavo::xfMemory);
  state.counters["MiB_per_s"] = memory / kMiB;
  state.counters["goal"] = 1.0;
  if (gNativeBytesPerSecond > 0) state.counters["ratio"] = memory / gNativeBytesPerSecond;  // of the native road
}
BENCHMARK(BM_MemoryTransfer)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) try {
  const PrivateManagerEnvironment environment;
  gEnvironment = &environment;
  // Measured first, from a process still small: a child's peak counts its parent's.
  gEmptyPage = MemoryTransferPeak(50);
  gLargePage = MemoryTransferPeak(1200);
  gTiffPages = LargePagesPeak(false);
  gStandardOutput = LargePagesPeak(true);
  return Pictavo::Bench::RunBenchmarks(argc, argv);
} catch (const std::exception& error) {
  std::fprintf(stderr, "pictavo-bench-memory_transfer: %s\n", error.what());
  return 1;
}
