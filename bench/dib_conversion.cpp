// The DIB conversions of the GDI stand-in on a scanned letter page at 300 dpi, both ways, at
// every depth and in both row orders, with the colour tables and masks that take different
// roads, each beside a memcpy of the larger of its two buffers in the same run:
// - DibToBitmap: the lock, the layout checks, the palette and GDI's work (CreateBitmap and
//   SetDIBits for 1 bit, CreateDIBitmap otherwise), bitmap allocation included. It consumes its
//   DIB, so every iteration converts a fresh copy; making the copy and deleting the bitmap and
//   palette are not timed.
// - GetDIBits: a colour and a monochrome device bitmap read back into a DIB of each depth.
// The goal for both: no more than 3 memcpys of the larger buffer, the fastest run of each
// against the fastest memcpy (memcpy_baseline.h); a case above it says MISSED.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/letter_page.h"
#include "bench/memcpy_baseline.h"
#include "bench/run_checks.h"
#include "platform/linux/win32_hooks.h"
#include "tests/support/dib_builder.h"
#include "twain/dib_to_bitmap.h"

namespace {

using namespace Pictavo::Bench;
namespace test = Pictavo::Test;

constexpr double kGoal = 3.0;  // memcpys of the larger buffer
constexpr int kGetDIBitsDepths[] = {1, 4, 8, 16, 24, 32};

// Samples with some structure, so no layer can take a shortcut on a blank page: the index for
// 1 to 8 bits, the 16- or 32-bit value, 0x00RRGGBB for 24.
std::vector<std::uint32_t> PagePixels(const LetterPage& page) {
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height));
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const auto u = static_cast<std::uint32_t>(x);
      const auto v = static_cast<std::uint32_t>(y);
      const std::uint32_t rgb = ((u & 0xFFu) << 16) | ((v & 0xFFu) << 8) | ((u ^ v) & 0xFFu);
      switch (page.bits) {
        case 1: pixels.push_back(((u / 3) ^ (v / 5)) & 1u); break;
        case 4: pixels.push_back((u / 7 + v / 3) & 0xFu); break;
        case 8: pixels.push_back((u + 2 * v) & 0xFFu); break;
        case 16: pixels.push_back((u * 37 + v * 11) & 0x7FFFu); break;
        default: pixels.push_back(rgb); break;
      }
    }
  }
  return pixels;
}

// The arguments of a DIB: its bits, its row order (1: top-down) and, where a depth has two
// roads, which one (0: the common one).
struct DibShape {
  std::uint16_t bits;
  bool topDown;
  int variant;
};
DibShape ShapeOf(const benchmark::State& state) {
  return {static_cast<std::uint16_t>(state.range(1)), state.range(2) != 0, static_cast<int>(state.range(3))};
}

// What each variant is, for the label.
std::string Describe(const DibShape& shape) {
  std::string text = shape.topDown ? "top-down" : "bottom-up";
  switch (shape.bits) {
    case 1: return text + (shape.variant == 0 ? ", black/white table" : ", white/black table");
    case 4:
    case 8: return text + (shape.variant == 0 ? ", grey table" : ", colour table");
    case 16: return text + (shape.variant == 0 ? ", 5-5-5" : ", 5-6-5 bitfields");
    case 32: return text + (shape.variant == 0 ? ", BI_RGB" : ", bitfields red low");
    default: return text;
  }
}

// The DIB as a scanner delivers it: info header, colour table for 1 to 8 bits. The colour
// tables are a grey ramp or colours of every hue; 16-bit pixels are 5-5-5 or masked 5-6-5,
// 32-bit ones plain or masked the other way round.
std::vector<std::byte> PageDib(const LetterPage& page, const DibShape& shape) {
  test::DibDescription spec = test::MakeDibDescription(page.width, page.height, page.bits, PagePixels(page));
  spec.topDown = shape.topDown;
  const bool other = shape.variant != 0;
  if (page.bits == 1) spec.table = other ? std::vector<std::uint32_t>{0xFFFFFF, 0x000000} : std::vector<std::uint32_t>{0x000000, 0xFFFFFF};
  if (page.bits == 4) spec.table = test::ColourRamp(16, other ? 0x3F1F0F : 0x111111);
  if (page.bits == 8) spec.table = test::ColourRamp(256, other ? 0x07050D : 0x010101);
  if (page.bits == 16 && other) {
    spec.bitfields = true;
    spec.redMask = 0xF800, spec.greenMask = 0x07E0, spec.blueMask = 0x001F;
  }
  if (page.bits == 32 && other) {
    spec.bitfields = true;
    spec.redMask = 0x0000FF, spec.greenMask = 0x00FF00, spec.blueMask = 0xFF0000;
  }
  return test::BuildDib(spec);
}

// Every depth in both row orders, and the second road of the depths that have one.
void DibToBitmapCases(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"dpi", "bits", "topdown", "variant"});
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    for (const int topDown : {0, 1}) {
      for (const int variant : {0, 1}) {
        if (bits != 24 || variant == 0) benchmark->Args({300, bits, topDown, variant});
      }
    }
  }
}

std::uint64_t DeviceBitmapBytes(const LetterPage& page, bool monochrome) {
  const auto width = static_cast<std::uint64_t>(page.width);
  const std::uint64_t row = monochrome ? (width + 15) / 16 * 2 : width * 4;
  return row * static_cast<std::uint64_t>(page.height);
}

// What one conversion hands out, deleted when this ends.
class ConvertedPage {
 public:
  explicit ConvertedPage(HGLOBAL dib) : FBitmap(Pictavo::DibToBitmap(dib, FPalette, 0)) {}
  ~ConvertedPage() {
    if (Usable()) DeleteObject(FBitmap);
    if (FPalette != 0) DeleteObject(FPalette);
  }
  ConvertedPage(const ConvertedPage&) = delete;
  ConvertedPage& operator=(const ConvertedPage&) = delete;

  bool Usable() const { return FBitmap != 0 && FBitmap != Pictavo::UnusableDibBitmap(); }
  HBITMAP Bitmap() const { return FBitmap; }

 private:
  HPALETTE FPalette = 0;  // declared first: DibToBitmap fills it while FBitmap is made
  HBITMAP FBitmap;
};

void BM_DibToBitmap(benchmark::State& state) {
  const LetterPage page = PageOf(state);
  const DibShape shape = ShapeOf(state);
  const std::vector<std::byte> dib = PageDib(page, shape);
  const bool monochrome = page.bits == 1;  // two colours: the monochrome road
  MemcpyBaseline baseline(std::max<std::size_t>(dib.size(), DeviceBitmapBytes(page, monochrome)));
  RatioToMemcpy ratio;
  const ResourceBalance balance;
  for (auto _ : state) {
    const HGLOBAL block = test::DibToGlobal(dib);
    const Clock::time_point start = Clock::now();
    std::optional<ConvertedPage> converted(std::in_place, block);
    const double work = SecondsSince(start);
    state.SetIterationTime(work);
    if (!converted->Usable()) {
      Fail(state, "DibToBitmap made no bitmap");
      break;
    }
    converted.reset();
    ratio.Add(work, baseline.Time());
  }
  balance.Check(state);
  ReportPageBytes(state, dib.size());
  ratio.Report(state, kGoal, Describe(shape));
}
BENCHMARK(BM_DibToBitmap)
    ->Apply(DibToBitmapCases)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

// GetDIBits of a device bitmap made from the page, colour from the 24-bit page, monochrome
// from the 1-bit one, into every depth GetDIBits writes, in both row orders.
void GetDIBitsCases(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"dpi", "bits", "mono", "topdown"});
  for (const int bits : kGetDIBitsDepths) {
    for (const int mono : {0, 1}) {
      for (const int topDown : {0, 1}) benchmark->Args({300, bits, mono, topDown});
    }
  }
}

void BM_GetDIBits(benchmark::State& state) {
  const auto bits = static_cast<std::uint16_t>(state.range(1));
  const bool monochrome = state.range(2) != 0;
  const bool topDown = state.range(3) != 0;
  const ResourceBalance balance;
  {
    LetterPage source = PageOf(state);
    source.bits = monochrome ? 1 : 24;
    const std::vector<std::byte> sourceDib = PageDib(source, DibShape{source.bits, false, 0});
    const ConvertedPage bitmap(test::DibToGlobal(sourceDib));
    if (!bitmap.Usable()) {
      Fail(state, "DibToBitmap made no bitmap");
      return;
    }
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD table[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = source.width;
    info.header.biHeight = topDown ? -source.height : source.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = bits;
    const std::size_t stride = test::DibStride(source.width, bits);
    std::vector<std::byte> out(stride * static_cast<std::size_t>(source.height));
    MemcpyBaseline baseline(std::max<std::size_t>(out.size(), DeviceBitmapBytes(source, monochrome)));
    RatioToMemcpy ratio;
    const HDC screen = GetDC(0);
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      const int lines = GetDIBits(screen, bitmap.Bitmap(), 0, static_cast<UINT>(source.height), out.data(),
                                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
      const double work = SecondsSince(start);
      state.SetIterationTime(work);
      benchmark::DoNotOptimize(out.data());
      if (lines != source.height) {
        Fail(state, "GetDIBits wrote no image");
        break;
      }
      ratio.Add(work, baseline.Time());
    }
    ReleaseDC(0, screen);
    ReportPageBytes(state, out.size());
    // The indexed and monochrome rows go through AVX2 loops where the CPU has them; the goal
    // is set for those.
    state.counters["avx2"] = Pictavo::Win32::VectorPixelLoopsRun() ? 1 : 0;
    ratio.Report(state, kGoal, std::string(monochrome ? "from monochrome, " : "from colour, ") +
                                   (topDown ? "top-down" : "bottom-up"));
  }
  balance.Check(state);
}
BENCHMARK(BM_GetDIBits)
    ->Apply(GetDIBitsCases)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) { return Pictavo::Bench::RunBenchmarks(argc, argv); }
