// A capability read through the engine against the real manager (bin/libtwain_32.so) and the
// virtual scanner. With no conversation open, TTwain::XRes opens the manager and the source,
// asks for ICAP_XRESOLUTION and closes both again: the price of every run-time property read of
// the component. The same read inside an open conversation shows what of that price is the
// query itself.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "bench/private_manager.h"
#include "bench/run_checks.h"
#include "component/dsm_library.h"
#include "dsm/virtual_scanner/virtual_scanner.h"
#include "dsm/virtual_scanner/virtual_scanner_settings.h"
#include "platform/framework/classes.h"
#include "platform/linux/win32_hooks.h"
#include "protocol/record_string.h"
#include "twain/twain.h"

namespace {

using namespace Pictavo;
using Pictavo::Bench::Fail;
using Pictavo::Bench::PrivateManagerEnvironment;
using Pictavo::Bench::ResourceBalance;

// The virtual scanner's resolution until an application sets another: what every read must give.
constexpr auto kScannerDefaultXRes = static_cast<std::int32_t>(Dsm::VirtualScanner::kDefaultResolutionDpi);

// Counts the engine's error boxes instead of printing them: a box means a read failed, and a
// figure for failed reads is no figure.
class BoxCounter {
 public:
  BoxCounter()
      : FPrevious(Pictavo::Win32::SetMessageBoxPresenter([this](const Pictavo::Win32::MessageBoxRequest& box) {
          FLastText = box.caption + ": " + box.text;
          ++FCount;
          return IDOK;
        })) {}
  ~BoxCounter() { Pictavo::Win32::SetMessageBoxPresenter(std::move(FPrevious)); }
  BoxCounter(const BoxCounter&) = delete;
  BoxCounter& operator=(const BoxCounter&) = delete;

  int Count() const { return FCount; }
  const std::string& LastText() const { return FLastText; }

 private:
  int FCount = 0;
  std::string FLastText;
  Pictavo::Win32::MessageBoxPresenter FPrevious;
};

// The engine as the component makes it, asking for the virtual scanner by name.
TOwned<TTwain> MakeEngine() {
  TOwned<TTwain> engine(new TTwain(0, 1, 1, TWLG_USA, TWCY_USA, "1.1", 1, 6, DG_CONTROL | DG_IMAGE, "Vardel",
                                   "Pictavo", "Pictavo Benchmark"));
  StoreRecordString(engine->FSourceName, Dsm::kVirtualScannerProductName);
  return engine;
}

// Reads XRes in every iteration and checks each answer; the conversation is whatever the
// caller left open.
void ReadXRes(benchmark::State& state, TTwain& engine) {
  const BoxCounter boxes;
  const ResourceBalance balance;
  for (auto _ : state) {
    if (engine.XRes() != kScannerDefaultXRes) {
      Fail(state, boxes.Count() > 0 ? boxes.LastText() : "XRes gave an unexpected value");
      break;
    }
  }
  if (boxes.Count() > 0) Fail(state, boxes.LastText());
  balance.Check(state);
}

void BM_XResWithoutConversation(benchmark::State& state) {
  const TOwned<TTwain> engine = MakeEngine();
  ReadXRes(state, *engine);
  if (engine->DSMOpen || engine->DSOpen) Fail(state, "a read left the manager or the source open");
}
BENCHMARK(BM_XResWithoutConversation)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

void BM_XResInOpenConversation(benchmark::State& state) {
  const TOwned<TTwain> engine = MakeEngine();
  if (!engine->DCOpenDSM() || !engine->DCOpenDS()) {
    engine->DCCloseDSM();
    Fail(state, "the virtual scanner could not be opened");
    return;
  }
  ReadXRes(state, *engine);
  engine->DCCloseDS();
  engine->DCCloseDSM();
}
BENCHMARK(BM_XResInOpenConversation)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) try {
  const PrivateManagerEnvironment environment;
  // Bound exactly as the component binds it: LoadLibraryA("TWAIN_32.DLL"), then DSM_Entry.
  TDsmLibrary manager;
  manager.Bind();
  if (!manager.Present()) {
    std::fprintf(stderr, "pictavo-bench-capability_read: TWAIN_32.DLL (bin/libtwain_32.so) did not load\n");
    return 1;
  }
  return Pictavo::Bench::RunBenchmarks(argc, argv);
} catch (const std::exception& error) {
  std::fprintf(stderr, "pictavo-bench-capability_read: %s\n", error.what());
  return 1;
}
