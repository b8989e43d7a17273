// End to end on Windows: the component in an application acquires from the virtual scanner's
// data source (PictavoVirtualScanner.ds) through a real manager: Wine's own TWAIN_32.DLL, a
// TWAIN 1.x manager that hands events over in MSG_PROCESSEVENT, or the TWAIN Working Group's
// TWAINDSM.DLL. The runner installs the manager and the .ds where it looks for sources; the
// component picks the manager as it does on every Windows: PICTAVO_EXPECTED_MANAGER names the
// one it must have loaded (tests/windows/CMakeLists.txt).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "component/pictavo.h"
#include "platform/framework/forms.h"
#include "protocol/global_memory.h"
#include "tests/support/box_recorder.h"
#include "tests/support/dib_decoder.h"

namespace Pictavo::Test {
namespace {

constexpr const char kVirtualScanner[] = "Pictavo Virtual Scanner";

class RealManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    Application->SetMainForm(form);
    pictavo = new Pictavo::TPictavo(form);
    pictavo->SetOnCaptureFailure(TNotifyEvent::Of<&RealManagerTest::Failed>(this));
    pictavo->SetOnRawData(Pictavo::TPctRawDataEvent::Of<&RealManagerTest::Received>(this));
  }
  void Failed(TObject*) { ++failures; }
  void Received(TObject*, THandle hDIB) {
    const Pictavo::TGlobalBlock block(HandleFromValue<HGLOBAL>(hDIB));
    const Pictavo::TGlobalLock lock(block.Handle());
    std::optional<DecodedDib> dib = DecodeDib(std::as_bytes(lock.Bytes()));
    if (dib) {
      pages.push_back(std::move(*dib));
    } else {
      ADD_FAILURE() << "page " << pages.size() + 1 << " is no usable DIB";
    }
  }
  void TearDown() override {
    Application->SetMainForm(nullptr);
    form->Free();
  }

  // The application's loop until the acquisition has ended; a thread timer keeps messages
  // coming, as a real application's queue does, and bounds the wait.
  void Acquire() {
    pictavo->acquire(false);
    ASSERT_TRUE(pictavo->Acquiring()) << "the acquisition did not start";
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pictavo->Acquiring() && std::chrono::steady_clock::now() < deadline) Application->HandleMessage();
    KillTimer(nullptr, timer);
    ASSERT_FALSE(pictavo->Acquiring()) << "the acquisition never ended";
  }

  BoxRecorder boxes;
  TForm* form = nullptr;
  Pictavo::TPictavo* pictavo = nullptr;
  std::vector<DecodedDib> pages;
  int failures = 0;
};

TEST_F(RealManagerTest, ListsTheVirtualScannerAmongTheManagersSources) {
  const char* expected = std::getenv("PICTAVO_EXPECTED_MANAGER");
  ASSERT_NE(expected, nullptr) << "PICTAVO_EXPECTED_MANAGER names the manager installed";
  ASSERT_TRUE(pictavo->IsTwainPresent()) << expected << " was not loaded";
  EXPECT_NE(GetModuleHandleA(expected), nullptr) << "the component loaded another manager than " << expected;
  // 32-bit Windows: TWAINDSM.DLL where it is installed, TWAIN_32.DLL otherwise, never both.
  const char* other = std::string_view(expected) == "TWAINDSM.DLL" ? "TWAIN_32.DLL" : "TWAINDSM.DLL";
  EXPECT_EQ(GetModuleHandleA(other), nullptr) << other << " is loaded too";
  pictavo->OpenTwain();
  std::vector<std::string> names;
  for (int i = 0; i < pictavo->CountDSs(); ++i) names.push_back(pictavo->GetSource(i));
  EXPECT_THAT(names, ::testing::Contains(kVirtualScanner));
  boxes.ExpectNone();
}

// ShowUI: the source asks in a modal dialog of its own, owned by the application's window. A
// timer plays the user: it finds the dialog, notes its owner and presses a button.
struct DialogSeen {
  HWND dialog = nullptr;
  HWND owner = nullptr;
  WORD press = IDOK;
};
DialogSeen gDialog;

BOOL CALLBACK FindScanDialog(HWND window, LPARAM) {
  char title[64] = {}, cls[16] = {};
  GetWindowTextA(window, title, sizeof title);
  GetClassNameA(window, cls, sizeof cls);
  if (std::string_view(cls) != "#32770" || std::string_view(title) != kVirtualScanner) return TRUE;
  gDialog.dialog = window;
  return FALSE;
}

void CALLBACK PlayTheUser(HWND, UINT, UINT_PTR, DWORD) {
  if (gDialog.dialog != nullptr) return;
  EnumThreadWindows(GetCurrentThreadId(), &FindScanDialog, 0);
  if (gDialog.dialog == nullptr) return;
  gDialog.owner = GetWindow(gDialog.dialog, GW_OWNER);
  PostMessageA(gDialog.dialog, WM_COMMAND, MAKEWPARAM(gDialog.press, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(gDialog.dialog, gDialog.press)));
}

class RealManagerDialogTest : public RealManagerTest, public ::testing::WithParamInterface<WORD> {};

TEST_P(RealManagerDialogTest, ShowUIAsksInADialogOwnedByTheApplicationsWindow) {
  gDialog = DialogSeen{nullptr, nullptr, GetParam()};
  pictavo->SetTheSource(kVirtualScanner);
  pictavo->SetXRes(50);
  const UINT_PTR user = SetTimer(nullptr, 0, 50, &PlayTheUser);
  pictavo->acquire(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (pictavo->Acquiring() && std::chrono::steady_clock::now() < deadline) Application->HandleMessage();
  KillTimer(nullptr, user);
  ASSERT_FALSE(pictavo->Acquiring()) << "the acquisition never ended";
  ASSERT_NE(gDialog.dialog, nullptr) << "no dialog was shown";
  ASSERT_NE(gDialog.owner, nullptr) << "the dialog has no owner";
  EXPECT_EQ(GetWindowThreadProcessId(gDialog.owner, nullptr), GetCurrentThreadId()) << "not the application's window";
  EXPECT_FALSE(IsWindow(gDialog.dialog)) << "the dialog is still open";
  EXPECT_EQ(pages.size(), GetParam() == IDOK ? 5u : 0u) << "Scan: every sheet of the five-sheet feeder";
  EXPECT_EQ(failures, 0);
  boxes.ExpectNone();
}

INSTANTIATE_TEST_SUITE_P(Answers, RealManagerDialogTest, ::testing::Values(WORD{IDOK}, WORD{IDCANCEL}),
                         [](const auto& info) { return std::string(info.param == IDOK ? "Scan" : "Cancel"); });

// The settings reach the source through the manager and show in every page.
struct PageCase {
  const char* name;
  std::int32_t xres;
  Pictavo::TPctPixelType pixelType;
  std::int16_t count;
  std::uint16_t bitCount;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class RealManagerPageTest : public RealManagerTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(RealManagerPageTest, PagesCarryTheSettings) {
  const PageCase& c = GetParam();
  pictavo->SetTheSource(kVirtualScanner);
  pictavo->SetXRes(c.xres);
  pictavo->SetYRes(c.xres);
  pictavo->SetPixelType(c.pixelType);
  pictavo->SetXFerCount(c.count);
  Acquire();
  EXPECT_EQ(failures, 0);
  boxes.ExpectNone();
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.count));
  for (const DecodedDib& page : pages) {
    EXPECT_EQ(page.width, static_cast<std::int32_t>(std::lround(8.5 * c.xres))) << "a letter-wide bed";
    EXPECT_EQ(page.bitCount, c.bitCount);
    EXPECT_NEAR(page.xPelsPerMeter, c.xres / 0.0254, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, RealManagerPageTest,
                         ::testing::Values(PageCase{"OneGreyPage", 50, Pictavo::ptGray, 1, 8},
                                           PageCase{"TwoColourPages", 100, Pictavo::ptRGB, 2, 24},
                                           PageCase{"ThreeLineArtPages", 150, Pictavo::ptBW, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The scanner's Windows data source has no coder: asked for JPEG by an application that takes
// compressed pages, it refuses, and the memory pages come uncompressed to OnRawData.
TEST_F(RealManagerTest, ARefusedCompressionGivesUncompressedMemoryPages) {
  pictavo->SetTheSource(kVirtualScanner);
  pictavo->SetXRes(50);
  pictavo->SetYRes(50);
  pictavo->SetPixelType(Pictavo::ptGray);
  pictavo->SetXFerMech(Pictavo::xfMemory);
  pictavo->SetCompression(Pictavo::cpJpeg);
  int compressed = 0;
  auto onCompressed = [&](TObject*, const Pictavo::TPctCompressedPage&) { ++compressed; };
  pictavo->SetOnCompressedPage(Pictavo::TPctCompressedPageEvent::OfCallable(onCompressed));
  Acquire();
  EXPECT_EQ(pictavo->TransferUsed(), Pictavo::xfMemory);
  EXPECT_EQ(pictavo->CompressionUsed(), Pictavo::cpNone);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(compressed, 0);
  boxes.ExpectNone();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].width, 425);
  EXPECT_EQ(pages[0].bitCount, 8);
}

}  // namespace
}  // namespace Pictavo::Test
