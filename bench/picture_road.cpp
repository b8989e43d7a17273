// The picture road's memory: pictavo-scan scanning the virtual scanner's 300 dpi page through
// the component's picture (--through-picture: the DIB becomes a device bitmap, which is written
// out) into PNG files, its peak resident size for one page and for three. Goals:
// - one page peaks at no more than its DIB, its bitmap and 10 MiB (the program's own memory
//   included: a 10 dpi page's peak is shown beside it);
// - three pages peak where one does (at most 1 MiB above it): no page keeps another's memory.
// Colour and grey pages (a grey page's bitmap is a colour one too). The figures are reported,
// not asserted; "MISSED" marks a goal not met, and a run that wrote no page fails.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/private_manager.h"
#include "bench/program_peak.h"
#include "bench/run_checks.h"
#include "platform/dib_layout.h"

namespace {

using namespace Pictavo::Bench;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kOverGoalMiB = 10.0;  // above the page's DIB and bitmap
constexpr double kStepGoalMiB = 1.0;   // more pages above one

const PrivateManagerEnvironment* gEnvironment = nullptr;

// A PNG's width and height, from its IHDR chunk; 0 x 0 when it cannot be read.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return {0, 0};
  const auto big = [&](int at) {
    return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 | std::uint32_t{head[at + 2]} << 8 | head[at + 3];
  };
  return {big(16), big(20)};
}

struct RoadRun {
  ProgramPeak peak;
  std::uint32_t width = 0, height = 0;
};

// pictavo-scan through the picture: `count` pages of `pixelType` at `dpi`.
RoadRun PictureRoad(const std::string& pixelType, int dpi, int count) {
  const std::filesystem::path directory = gEnvironment->Directory();
  const std::string stem = "picture-" + pixelType + "-" + std::to_string(dpi) + "-" + std::to_string(count);
  const std::string resolution = std::to_string(dpi);
  RoadRun run;
  run.peak = ScanProgramPeak({"--source", "Pictavo Virtual Scanner", "--through-picture", "--xres", resolution, "--yres",
                              resolution, "--pixel-type", pixelType, "--count", std::to_string(count), "--out",
                              (directory / (stem + "-%d.png")).string()},
                             directory / (stem + "-" + std::to_string(count) + ".png"));
  std::tie(run.width, run.height) = PngSize(directory / (stem + "-1.png"));
  std::error_code ignored;
  for (int page = 1; page <= count; ++page) std::filesystem::remove(directory / (stem + "-" + std::to_string(page) + ".png"), ignored);
  return run;
}

struct RoadCase {
  const char* pixelType;
  std::uint16_t dibBits;  // of the DIB the source delivers
  RoadRun small, one, three;
};
std::vector<RoadCase> gCases = {{"rgb", 24, {}, {}, {}}, {"gray", 8, {}, {}, {}}};

void BM_PictureRoadPeak(benchmark::State& state) {
  const RoadCase& c = gCases[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    for (const RoadRun* run : {&c.small, &c.one, &c.three}) {
      if (!run->peak.failure.empty()) Fail(state, run->peak.failure);
    }
    if (c.one.width == 0) Fail(state, "the page's size could not be read");
  }
  const std::uint64_t table = c.dibBits <= 8 ? (std::uint64_t{4} << c.dibBits) : 0;
  const double dib = static_cast<double>(Pictavo::Dib::kInfoHeaderSize + table +
                                         Pictavo::Dib::RowStride(c.one.width, c.dibBits) * c.one.height) / kMiB;
  const double bitmap = static_cast<double>(std::uint64_t{c.one.width} * 4 * c.one.height) / kMiB;
  const double goal = dib + bitmap + kOverGoalMiB;
  const double step = c.three.peak.peakMiB - c.one.peak.peakMiB;
  state.counters["dib_MiB"] = dib;
  state.counters["bitmap_MiB"] = bitmap;
  state.counters["peak_10dpi_MiB"] = c.small.peak.peakMiB;
  state.counters["peak_1page_MiB"] = c.one.peak.peakMiB;
  state.counters["goal_MiB"] = goal;
  state.counters["peak_3pages_MiB"] = c.three.peak.peakMiB;
  state.counters["step_MiB"] = step;
  state.counters["step_goal_MiB"] = kStepGoalMiB;
  const bool peakMet = c.one.peak.peakMiB <= goal, stepMet = step <= kStepGoalMiB;
  state.SetLabel(std::string(c.pixelType) + " 300 dpi" + (peakMet ? "" : ", one page MISSED") +
                 (stepMet ? "" : ", three pages MISSED"));
}
BENCHMARK(BM_PictureRoadPeak)->ArgName("case")->DenseRange(0, 1)->Iterations(1);

}  // namespace

int main(int argc, char** argv) try {
  const PrivateManagerEnvironment environment;
  gEnvironment = &environment;
  // Measured first, from a process still small: a child's peak counts its parent's.
  for (RoadCase& c : gCases) {
    c.small = PictureRoad(c.pixelType, 10, 1);
    c.one = PictureRoad(c.pixelType, 300, 1);
    c.three = PictureRoad(c.pixelType, 300, 3);
  }
  return Pictavo::Bench::RunBenchmarks(argc, argv);
} catch (const std::exception& error) {
  std::fprintf(stderr, "pictavo-bench-picture_road: %s\n", error.what());
  return 1;
}
