// The component and the manager library it loads from disk: the binding, the list of sources,
// the selection without a terminal, and which source an acquisition opens by name.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/win32_test_hooks.h"
#include "tests/e2e/e2e_environment.h"
#include "tests/e2e/e2e_fixture.h"
#include "twain/dsm_entry.h"
#include "tests/e2e/named_cases.h"
#include "tests/dsm/test_source_probe.h"
#include "tests/support/message_safety_net.h"

namespace Pictavo::Test::EndToEnd {
namespace {

using Pictavo::Test::EndToEnd::PrintTo;

constexpr const char kVirtualScanner[] = "Pictavo Virtual Scanner";

TEST_F(E2eTest, TheComponentBindsTheManagerLibraryBesideTheProgram) {
  ASSERT_TRUE(pictavo->IsTwainPresent());
  EXPECT_EQ(Win32::ModuleLoadCount("TWAIN_32.DLL"), 1);
  Dl_info where{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(Pictavo::DSM_Entry), &where), 0) << "DSM_Entry points into no library";
  EXPECT_EQ(std::filesystem::path(where.dli_fname), ProgramDirectory() / "libtwain_32.so");
}

TEST_F(E2eTest, ListsTheVirtualScannerAsTheOnlyInstalledSource) {
  pictavo->OpenTwain();
  ASSERT_EQ(pictavo->CountDSs(), 1);
  EXPECT_EQ(pictavo->GetSource(0), kVirtualScanner);
  EXPECT_EQ(pictavo->GetSource(1), "");
  EXPECT_FALSE(pictavo->Twain()->DSMOpen) << "counting closes the manager it opened";
  boxes.ExpectNone();
}

TEST_F(E2eTest, SelectingWithoutATerminalTakesTheDefaultSourceSilently) {
  EXPECT_TRUE(pictavo->SelectSource());
  EXPECT_EQ(pictavo->GetTheSource(), "") << "the selection does not name the source to open";
  EXPECT_EQ(std::string(pictavo->Twain()->SourceID.ProductName), kVirtualScanner);
  EXPECT_FALSE(pictavo->Twain()->DSMOpen);
  boxes.ExpectNone();
  EXPECT_EQ(AcquireRaw({}).size(), 1u) << "the selected source scans";
}

// Any name opens the virtual scanner: its own in any letter case, or the default source for an
// empty name and a name no source carries, without a word.
struct SourceName {
  const char* name;
  const char* source;
};

class SourceNameTest : public E2eTest, public ::testing::WithParamInterface<SourceName> {};

TEST_P(SourceNameTest, OpensTheVirtualScanner) {
  pictavo->SetTheSource(GetParam().source);
  const std::vector<Dib> pages = AcquireRaw({});
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(std::string(pictavo->Twain()->SourceID.ProductName), kVirtualScanner);
  EXPECT_EQ(pictavo->GetTheSource(), GetParam().source) << "the name asked for is kept as given";
  boxes.ExpectNone();
  EXPECT_EQ(cancels.calls + failures.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(E2e, SourceNameTest,
                         ::testing::Values(SourceName{"Empty", ""}, SourceName{"Exact", kVirtualScanner},
                                           SourceName{"OtherLetterCase", "PICTAVO virtual SCANNER"},
                                           SourceName{"NoSuchSource", "No Such Scanner"}),
                         kCaseName);

// A source that takes its time before its first page, as a scanner warming up: the application's
// loop waits in GetMessageA with the programs' own setting (no limit, not the tests' safety net)
// until the source reports the page from another thread, as a device's driver does, and the
// page arrives.
TEST_F(E2eTest, ASourceThatTakesItsTimeStillDeliversItsPage) {
  const ScopedEnvironment sources("PICTAVO_TWAIN_SOURCES", DSM_TEST_SOURCE_DIR);
  int pages = 0;
  auto raw = [&pages](TObject*, THandle hDIB) {
    ++pages;
    GlobalFree(HandleFromValue<HGLOBAL>(hDIB));
  };
  pictavo->SetOnRawData(TPctRawDataEvent::OfCallable(raw));
  pictavo->SetTheSource("Pictavo Test Source");
  pictavo->acquire(false);
  ASSERT_TRUE(pictavo->Acquiring());
  void* module = dlopen(DSM_TEST_SOURCE_MODULE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr) << "the manager did not load the test source";
  auto probeOf = reinterpret_cast<TestSourceProbe* (*)()>(dlsym(module, "TestSourceProbe"));
  ASSERT_NE(probeOf, nullptr);
  TestSourceProbe* probe = probeOf();
  ASSERT_STREQ(probe->self.ProductName, "Pictavo Test Source");

  const auto safetyNet = Win32::SetGetMessageTimeout(ProgramMessageTimeout());
  std::thread warmUp([probe] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    probe->Report(MSG_XFERREADY);
  });
  while (pictavo->Acquiring() && !Application->Terminated()) Application->HandleMessage();
  warmUp.join();
  Win32::SetGetMessageTimeout(safetyNet);
  dlclose(module);

  EXPECT_EQ(pages, 1);
  EXPECT_EQ(failures.calls + cancels.calls, 0);
  boxes.ExpectNone();
}

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
