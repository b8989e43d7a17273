// DibToBitmap on the packed DIB of a scanned letter page: the lock, the layout checks, the
// palette and the GDI stand-in's work (CreateBitmap and SetDIBits for 1 bit, CreateDIBitmap for
// 8 and 24 bits). The conversion consumes its DIB, so every iteration converts a fresh copy;
// making the copy and deleting the bitmap and palette are not timed.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bench/letter_page.h"
#include "bench/run_checks.h"
#include "tests/support/dib_builder.h"
#include "twain/dib_to_bitmap.h"

namespace {

using namespace Pictavo::Bench;
namespace test = Pictavo::Test;

// Samples with some structure, so no layer can take a shortcut on a blank page: the index for
// 1 and 8 bits, 0x00RRGGBB for 24.
std::vector<std::uint32_t> PagePixels(const LetterPage& page) {
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height));
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const auto u = static_cast<std::uint32_t>(x);
      const auto v = static_cast<std::uint32_t>(y);
      switch (page.bits) {
        case 1: pixels.push_back(((u / 3) ^ (v / 5)) & 1u); break;
        case 8: pixels.push_back((u + 2 * v) & 0xFFu); break;
        default: pixels.push_back(((u & 0xFFu) << 16) | ((v & 0xFFu) << 8) | ((u ^ v) & 0xFFu)); break;
      }
    }
  }
  return pixels;
}

// The DIB as a scanner delivers it: bottom-up, info header, colour table for 1 and 8 bits.
std::vector<std::byte> PageDib(const LetterPage& page) {
  test::DibDescription spec = test::MakeDibDescription(page.width, page.height, page.bits, PagePixels(page));
  if (page.bits == 1) spec.table = {0x000000, 0xFFFFFF};
  if (page.bits == 8) spec.table = test::ColourRamp(256, 0x010101);
  return test::BuildDib(spec);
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

 private:
  HPALETTE FPalette = 0;  // declared first: DibToBitmap fills it while FBitmap is made
  HBITMAP FBitmap;
};

void BM_DibToBitmap(benchmark::State& state) {
  const LetterPage page = PageOf(state);
  const std::vector<std::byte> dib = PageDib(page);
  const ResourceBalance balance;
  for (auto _ : state) {
    state.PauseTiming();
    const HGLOBAL block = test::DibToGlobal(dib);
    std::optional<ConvertedPage> converted;
    state.ResumeTiming();
    converted.emplace(block);
    state.PauseTiming();
    if (!converted->Usable()) {
      Fail(state, "DibToBitmap made no bitmap");
      break;
    }
    converted.reset();
    state.ResumeTiming();
  }
  balance.Check(state);
  ReportPageBytes(state, dib.size());
}
BENCHMARK(BM_DibToBitmap)->Apply(LetterPageArguments);

}  // namespace

int main(int argc, char** argv) { return Pictavo::Bench::RunBenchmarks(argc, argv); }
