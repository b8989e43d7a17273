// A page as pictavo-scan handles it: the virtual scanner's 300 dpi page in grey, colour and
// lineart, acquired through the component and the real manager (bin/libtwain_32.so) the way
// pictavo-scan does (OnRawData), decoded and written as a PNG file. Each run breaks the page's
// time down into the source's page generation (measured on its own with the scanner's code),
// the transfer (everything from acquire() to the handler and after it, less the generation),
// the conversion (the DIB made ready for the encoder) and the encoding; the goal: transfer and
// conversion together no more than 0.2 of the encoding.
// Memory: the peak resident size of pictavo-scan itself for one grey page (goal: the DIB's
// size plus 10 MB), and the resident size of this process after 1 and after 100 grey pages
// (goal: no more than 1 MB apart).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "apps/common/image_files.h"
#include "apps/common/raster_image.h"
#include "bench/memcpy_baseline.h"
#include "bench/private_manager.h"
#include "bench/program_peak.h"
#include "bench/run_checks.h"
#include "component/pictavo.h"
#include "dsm/virtual_scanner/virtual_scanner_chart.h"
#include "dsm/virtual_scanner/virtual_scanner_dib.h"
#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "platform/framework/forms.h"
#include "protocol/global_memory.h"


namespace {

using namespace Pictavo::Bench;
namespace scanner = Pictavo::Dsm::VirtualScanner;

constexpr int kDpi = 300;
constexpr double kOverheadGoal = 0.2;  // of the encoding
constexpr double kMiB = 1024.0 * 1024.0;

const PrivateManagerEnvironment* gEnvironment = nullptr;

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

enum class PageKind { Grey, Colour, Lineart };

Pictavo::TPctPixelType PixelTypeOf(PageKind kind) {
  return kind == PageKind::Grey ? Pictavo::ptGray : kind == PageKind::Colour ? Pictavo::ptRGB : Pictavo::ptBW;
}
Pictavo::TBitDepth BitDepthOf(PageKind kind) {
  return kind == PageKind::Grey ? Pictavo::bd8 : kind == PageKind::Colour ? Pictavo::bdDefault : Pictavo::bd1;
}

// The settings the scanner gets from the component below, for measuring its page on its own.
scanner::ScannerSettings ScannerSettingsOf(PageKind kind) {
  scanner::ScannerSettings settings;
  settings.pixelType = kind == PageKind::Grey     ? Pictavo::TWPT_GRAY
                       : kind == PageKind::Colour ? Pictavo::TWPT_RGB
                                                  : Pictavo::TWPT_BW;
  settings.bitDepth = kind == PageKind::Lineart ? 1 : 8;
  settings.xDpi = kDpi;
  settings.yDpi = kDpi;
  return settings;
}

// The source's own work for one page: the chart, the light path, the DIB.
double GenerationSeconds(const scanner::ScannerSettings& settings) {
  const scanner::ImageGeometry image = scanner::ScannedImageGeometry(settings);
  const Clock::time_point start = Clock::now();
  scanner::Canvas chart = scanner::DrawTestChart(1, image.scanWidth, image.scanLength);
  scanner::ApplyLightPath(chart, settings.lightPath);
  const Pictavo::TGlobalBlock dib(scanner::BuildDib(chart, settings, Pictavo::Dsm::HandedMemory{}));
  const double seconds = SecondsSince(start);
  return dib ? seconds : -1;
}

// An application's form with the component, as pictavo-scan has them.
class ScanningForm {
 public:
  explicit ScanningForm(PageKind kind) : FForm(new TForm(nullptr)), FPictavo(new Pictavo::TPictavo(FForm)) {
    Application->SetMainForm(FForm);
    FPictavo->SetXRes(kDpi);
    FPictavo->SetYRes(kDpi);
    FPictavo->SetPixelType(PixelTypeOf(kind));
    FPictavo->SetBitDepth(BitDepthOf(kind));
    FPictavo->SetXFerCount(1);
    FPictavo->SetOnRawData(Pictavo::TPctRawDataEvent::Of<&ScanningForm::Receive>(this));
  }
  ~ScanningForm() {
    Application->SetMainForm(nullptr);
    FForm->Free();  // and with it the component
  }
  ScanningForm(const ScanningForm&) = delete;
  ScanningForm& operator=(const ScanningForm&) = delete;

  struct Page {
    bool written = false;
    double acquisition = 0;  // acquire() to the end of the loop, less the handler's work
    double conversion = 0;
    double encoding = 0;
    std::size_t dibBytes = 0;
  };

  // One page, written to `file`.
  Page Scan(const std::filesystem::path& file) {
    FPage = Page{};
    FFile = file;
    const Clock::time_point start = Clock::now();
    FPictavo->acquire(false);
    while (FPictavo->Acquiring() && !Application->Terminated()) Application->HandleMessage();
    FPage.acquisition = SecondsSince(start) - FPage.conversion - FPage.encoding;
    return FPage;
  }

 private:
  void Receive(TObject*, THandle hDIB) {
    const Pictavo::TGlobalBlock block(HandleFromValue<HGLOBAL>(hDIB));
    const Pictavo::TGlobalLock lock(block.Handle());
    const auto bytes = std::as_bytes(lock.Bytes());
    Clock::time_point start = Clock::now();
    const std::optional<Pictavo::Images::RasterImage> image =
        lock ? Pictavo::Images::DecodePackedDib(bytes) : std::nullopt;
    FPage.conversion = SecondsSince(start);
    if (!image) return;
    start = Clock::now();
    try {
      Pictavo::Images::WritePng(FFile.string(), *image);
    } catch (const std::exception&) {
      return;
    }
    FPage.encoding = SecondsSince(start);
    FPage.dibBytes = bytes.size();
    FPage.written = std::filesystem::file_size(FFile) > 0;
  }

  TForm* FForm;
  Pictavo::TPictavo* FPictavo;  // owned by the form
  std::filesystem::path FFile;
  Page FPage;
};

// Each phase's best time over the iterations: on a busy machine the least disturbed run of a
// phase is the truest figure of its own work, and the transfer (the acquisition less the
// generation) is then not the difference of two unrelated disturbances.
void BM_ScanPagePhases(benchmark::State& state) {
  const auto kind = static_cast<PageKind>(state.range(0));
  const scanner::ScannerSettings settings = ScannerSettingsOf(kind);
  const ResourceBalance balance;
  constexpr double kNone = 1e9;
  double source = kNone, acquisition = kNone, conversion = kNone, encoding = kNone;
  {
    ScanningForm form(kind);
    const std::filesystem::path file = gEnvironment->Directory() / "phases.png";
    for (auto _ : state) {
      const ScanningForm::Page page = form.Scan(file);
      const double generation = GenerationSeconds(settings);
      if (!page.written || generation < 0) {
        Fail(state, "the page was not scanned and written");
        break;
      }
      state.SetIterationTime(page.acquisition + page.conversion + page.encoding);
      source = std::min(source, generation);
      acquisition = std::min(acquisition, page.acquisition);
      conversion = std::min(conversion, page.conversion);
      encoding = std::min(encoding, page.encoding);
    }
  }
  balance.Check(state);
  if (encoding == kNone) return;
  const double transfer = std::max(0.0, acquisition - source);
  state.counters["source_ms"] = source * 1e3;
  state.counters["transfer_ms"] = transfer * 1e3;
  state.counters["convert_ms"] = conversion * 1e3;
  state.counters["encode_ms"] = encoding * 1e3;
  state.counters["ratio"] = (transfer + conversion) / encoding;  // of the encoding
  state.counters["goal"] = kOverheadGoal;
}
BENCHMARK(BM_ScanPagePhases)
    ->ArgName("grey0_colour1_lineart2")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);


void BM_HundredGreyPages(benchmark::State& state) {
  const ResourceBalance balance;
  std::size_t afterOne = 0, afterAll = 0, dibBytes = 0;
  {
    ScanningForm form(PageKind::Grey);
    const std::filesystem::path file = gEnvironment->Directory() / "hundred.png";
    for (auto _ : state) {
      for (int page = 1; page <= 100; ++page) {
        const ScanningForm::Page scanned = form.Scan(file);
        if (!scanned.written) {
          Fail(state, "page " + std::to_string(page) + " was not scanned and written");
          break;
        }
        dibBytes = scanned.dibBytes;
        if (page == 1) afterOne = ResidentBytes();
      }
      afterAll = ResidentBytes();
    }
  }
  balance.Check(state);
  state.counters["dib_MiB"] = static_cast<double>(dibBytes) / kMiB;
  state.counters["rss_1_MiB"] = static_cast<double>(afterOne) / kMiB;
  state.counters["rss_100_MiB"] = static_cast<double>(afterAll) / kMiB;
  state.counters["growth_MiB"] = (static_cast<double>(afterAll) - static_cast<double>(afterOne)) / kMiB;
  state.counters["goal_MiB"] = 1.0;
}
BENCHMARK(BM_HundredGreyPages)->Unit(benchmark::kSecond)->Iterations(1);

// pictavo-scan for one grey page: its peak resident size, with this process's own size when it
// started pictavo-scan (the figure's floor: bench/program_peak.h).
struct ScanPeak {
  ProgramPeak program;
  double parentMiB = 0;
};

ScanPeak MeasureScanProgramPeak(const std::filesystem::path& directory) {
  ScanPeak result;
  const std::string dpi = std::to_string(kDpi);
  result.parentMiB = static_cast<double>(ResidentBytes()) / kMiB;
  result.program = ScanProgramPeak({"--source", "Pictavo Virtual Scanner", "--xres", dpi, "--yres", dpi, "--pixel-type",
                                    "gray", "--out", (directory / "program-%d.png").string()},
                                   directory / "program-1.png");
  return result;
}

ScanPeak gProgramPeak;

void BM_ScanProgramPeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    if (!gProgramPeak.program.failure.empty()) Fail(state, gProgramPeak.program.failure);
  }
  const double dibMiB = static_cast<double>(scanner::DibSize(ScannerSettingsOf(PageKind::Grey))) / kMiB;
  state.counters["peak_rss_MiB"] = gProgramPeak.program.peakMiB;
  state.counters["parent_MiB"] = gProgramPeak.parentMiB;
  state.counters["dib_MiB"] = dibMiB;
  state.counters["goal_MiB"] = dibMiB + 10;
  state.counters["ratio"] = gProgramPeak.program.peakMiB / (dibMiB + 10);  // of the goal
}
BENCHMARK(BM_ScanProgramPeakMemory)->Iterations(1);

}  // namespace

int main(int argc, char** argv) try {
  const PrivateManagerEnvironment environment;
  gEnvironment = &environment;
  gProgramPeak = MeasureScanProgramPeak(environment.Directory());
  return Pictavo::Bench::RunBenchmarks(argc, argv);
} catch (const std::exception& error) {
  std::fprintf(stderr, "pictavo-bench-scan_page: %s\n", error.what());
  return 1;
}
