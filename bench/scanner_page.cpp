// The virtual scanner's page, as its native transfer makes one: the test chart drawn for the
// frame, the light path applied, and the chart converted into the packed DIB of the pixel type
// (BW 1 bit, GRAY 8 bits, RGB 24 bits). Freeing the DIB is not timed.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/letter_page.h"
#include "bench/run_checks.h"
#include "dsm/virtual_scanner/virtual_scanner_chart.h"
#include "dsm/virtual_scanner/virtual_scanner_dib.h"
#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "protocol/global_memory.h"

namespace {

using namespace Pictavo::Bench;
namespace scanner = Pictavo::Dsm::VirtualScanner;

scanner::ScannerSettings LetterSettings(const LetterPage& page) {
  scanner::ScannerSettings settings;
  settings.pixelType = page.bits == 1 ? Pictavo::TWPT_BW : page.bits == 8 ? Pictavo::TWPT_GRAY : Pictavo::TWPT_RGB;
  settings.bitDepth = page.bits;
  settings.xDpi = page.dpi;
  settings.yDpi = page.dpi;
  settings.frame = scanner::BedFrame{0.0, 0.0, kLetterWidthInches, kLetterHeightInches};
  return settings;
}

void BM_ScannerPage(benchmark::State& state) {
  const scanner::ScannerSettings settings = LetterSettings(PageOf(state));
  const scanner::ImageGeometry image = scanner::ScannedImageGeometry(settings);
  const ResourceBalance balance;
  std::uint32_t pageNumber = 0;
  for (auto _ : state) {
    scanner::Canvas chart = scanner::DrawTestChart(++pageNumber, image.scanWidth, image.scanLength);
    scanner::ApplyLightPath(chart, settings.lightPath);
    const HGLOBAL dib = scanner::BuildDib(chart, settings, Pictavo::Dsm::HandedMemory{});
    state.PauseTiming();
    const Pictavo::TGlobalBlock owned(dib);
    if (!owned) {
      Fail(state, "the scanner could not allocate the page");
      break;
    }
    state.ResumeTiming();
  }
  balance.Check(state);
  ReportPageBytes(state, scanner::DibSize(settings));
}
BENCHMARK(BM_ScannerPage)->Apply(LetterPageArguments);

}  // namespace

int main(int argc, char** argv) { return Pictavo::Bench::RunBenchmarks(argc, argv); }
