/*
 * Drives the virtual scanner through its entry point, standing in for both the application and the
 * source manager, and turns the answers into plain records that tests can compare. Opening can
 * lend the source a fake manager entry, which notes the source's calls in a list shared by the
 * whole file. A scan enables the source, checks that list for the transfer-ready message, then
 * fetches and ends page after page. Set-up clears the list and counts the live global blocks;
 * tear-down brings the session back and demands the same count.
 */
#include "tests/scanner/scanner_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsm/terminal.h"
#include "protocol/capability_container.h"

namespace Pictavo::Test::Scanner {

namespace {

// Kept outside the fixture because the entry handed to the source is a plain function without a
// context pointer. SetUp resets both values, so nothing carries over between tests.
std::vector<ManagerCall> gManagerCalls;
TW_UINT16 gManagerAnswer = TWRC_SUCCESS;

// Notes who called whom with which triplet; a missing identity is noted as id 0. The data pointer
// is not looked at.
TW_UINT16 TWAIN_CALL FakeManagerEntry(PDCIdentity origin, PDCIdentity destination, TW_UINT32 dg, TW_UINT16 dat,
                                      TW_UINT16 msg, TW_MEMREF) {
  gManagerCalls.push_back(ManagerCall{origin ? origin->Id : 0, destination ? destination->Id : 0, dg, dat, msg});
  return gManagerAnswer;
}

// Builds a little-endian number byte by byte, so 34 12 gives 0x1234. Container fields sit at
// offsets such as 2, where a direct 32-bit read would be misaligned.
TW_UINT32 Load(const std::uint8_t* bytes, std::size_t width) {
  TW_UINT32 value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<TW_UINT32>(bytes[i]) << (8 * i);
  return value;
}

// Reads a container by its packed layout: two bytes of item type, then fields that depend on the
// container type. Size mismatches are reported as test failures.
ReadContainer ParseContainer(TW_UINT16 conType, const std::uint8_t* bytes, std::size_t size) {
  ReadContainer read;
  read.conType = conType;
  EXPECT_GE(size, 2u);
  read.itemType = static_cast<TW_UINT16>(Load(bytes, 2));
  const std::size_t width = IntegerItemWidth(read.itemType);
  EXPECT_NE(width, 0u) << "the scanner describes integer, Boolean and fixed-point items";
  switch (conType) {
    case TWON_ONEVALUE:
      EXPECT_EQ(size, sizeof(TTWOneValue));
      // The item field is four bytes wide whatever the item type, unlike the items of enumerations
      // and arrays, which have their type's own width.
      read.item = Load(bytes + 2, 4);
      break;
    case TWON_RANGE:
      EXPECT_EQ(size, sizeof(TTWRange));
      read.minValue = Load(bytes + 2, 4);
      read.maxValue = Load(bytes + 6, 4);
      read.stepSize = Load(bytes + 10, 4);
      read.defaultValue = Load(bytes + 14, 4);
      read.currentValue = Load(bytes + 18, 4);
      break;
    case TWON_ENUMERATION: {
      const TW_UINT32 count = Load(bytes + 2, 4);
      read.currentIndex = Load(bytes + 6, 4);
      read.defaultIndex = Load(bytes + 10, 4);
      EXPECT_EQ(size, 14 + count * width);
      // The second condition keeps reads inside the block if the count is too high: with 20 bytes
      // and two-byte items, i = 3 would need 14 + 8 = 22, so three are read.
      for (TW_UINT32 i = 0; i < count && 14 + (i + 1) * width <= size; ++i) {
        read.items.push_back(Load(bytes + 14 + i * width, width));
      }
      break;
    }
    case TWON_ARRAY: {
      const TW_UINT32 count = Load(bytes + 2, 4);
      EXPECT_EQ(size, 6 + count * width);
      // An array has no indices before its items, so they start at byte 6 instead of 14.
      for (TW_UINT32 i = 0; i < count && 6 + (i + 1) * width <= size; ++i) {
        read.items.push_back(Load(bytes + 6 + i * width, width));
      }
      break;
    }
    default:
      ADD_FAILURE() << "unexpected container type " << conType;
  }
  return read;
}

}  // namespace

// Takes over the block and frees it on every path, so callers must not use the handle afterwards.
DecodedDib DecodeDib(HGLOBAL handle) {
  DecodedDib dib;
  const SIZE_T blockSize = GlobalSize(handle);
  const auto* bytes = static_cast<const std::byte*>(GlobalLock(handle));
  if (!bytes) {
    ADD_FAILURE() << "the DIB block cannot be read";
    GlobalFree(handle);
    return dib;
  }
  std::optional<DecodedDib> decoded = Pictavo::Test::DecodeDib(std::span(bytes, blockSize));
  if (decoded) {
    dib = std::move(*decoded);
    EXPECT_EQ(dib.blockSize, dib.dibSize) << "header, table and padded rows fill the block exactly";
    EXPECT_TRUE(dib.paddingZero) << "row padding is zero";
  } else {
    ADD_FAILURE() << "the block holds no DIB with a 40-byte info header, one plane and rows that fit";
  }
  GlobalUnlock(handle);
  // GlobalFree answers null on success.
  EXPECT_EQ(GlobalFree(handle), HGLOBAL{});
  return dib;
}

std::vector<ManagerCall>& ScannerTest::ManagerCalls() { return gManagerCalls; }

void ScannerTest::SetManagerAnswer(TW_UINT16 answer) { gManagerAnswer = answer; }

// Returns the messages sent through the fake manager, checking on the way that each went from the
// source to the application as a null-data control call.
std::vector<TW_UINT16> ScannerTest::RequestsToApplication() const {
  std::vector<TW_UINT16> requests;
  for (const ManagerCall& call : gManagerCalls) {
    EXPECT_EQ(call.originId, kSourceId) << "the source calls back as itself";
    EXPECT_EQ(call.destinationId, kApplicationId) << "to its application";
    EXPECT_EQ(call.dg, DG_CONTROL);
    EXPECT_EQ(call.dat, DAT_NULL);
    requests.push_back(call.msg);
  }
  return requests;
}

void ScannerTest::SetUp() {
  // Nobody answers a prompt in a test, even when it runs on a terminal.
  setenv(Dsm::kNoTerminalVariable, "1", 1);
  gManagerCalls.clear();
  gManagerAnswer = TWRC_SUCCESS;
  // The baseline against which TearDown looks for containers or DIBs left behind.
  FBlocksBefore = Win32::LiveGlobalBlocks();
  FApplication.Id = kApplicationId;
  FSelf.Id = kSourceId;
}

void ScannerTest::TearDown() {
  if (FOpen) {
    // Back to state 4 from wherever the test stopped, then closed.
    TDCPendingXfers pending{};
    // A reset drops pages that are waiting, while the loop after it ends a transfer in progress.
    // Which of them applies depends on where the test stopped, so refusals are ignored.
    Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    for (int i = 0; i < 16 && Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS; ++i) {
    }
    TDCUserInterface ui{};
    Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    // Closing is accepted only once the source is disabled, so this also shows that the steps
    // above worked.
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &FSelf), TWRC_SUCCESS);
  }
  EXPECT_EQ(Win32::LiveGlobalBlocks(), FBlocksBefore) << "every container and DIB was freed";
}

TW_UINT16 ScannerTest::Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  return Dsm::VirtualScannerEntry(&FApplication, dg, dat, msg, data);
}

TW_UINT16 ScannerTest::Condition() {
  TDCStatus status{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  return status.ConditionCode;
}

// The entry point has to be set before the source is opened. FOpen stays false if an assertion
// returns early, and TearDown then skips the closing calls.
void ScannerTest::Open(bool withEntryPoint) {
  if (withEntryPoint) {
    TDCEntryPoint entry{};
    entry.Size = sizeof(TDCEntryPoint);
    entry.DSM_Entry = &FakeManagerEntry;
    ASSERT_EQ(Call(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entry), TWRC_SUCCESS);
  }
  ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &FSelf), TWRC_SUCCESS);
  FOpen = true;
}

// On success the container belongs to the caller, so it is parsed and freed here. A refused query
// gives no value.
std::optional<ReadContainer> ScannerTest::Query(TW_UINT16 cap, TW_UINT16 msg) {
  TTWCapability capability{cap, TWON_DONTCARE16, HGLOBAL{}};
  if (Call(DG_CONTROL, DAT_CAPABILITY, msg, &capability) != TWRC_SUCCESS) return std::nullopt;
  const std::size_t size = GlobalSize(capability.hContainer);
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(capability.hContainer));
  if (!bytes) {
    ADD_FAILURE() << "a successful query without a container";
    return std::nullopt;
  }
  ReadContainer read = ParseContainer(capability.ConType, bytes, size);
  GlobalUnlock(capability.hContainer);
  GlobalFree(capability.hContainer);
  return read;
}

// The container stays the application's when setting, so it is freed here whether or not the
// source accepts it.
TW_UINT16 ScannerTest::SetOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
  const HGLOBAL block = GlobalAlloc(GHND, sizeof(TTWOneValue));
  auto* value = static_cast<TTWOneValue*>(GlobalLock(block));
  value->ItemType = itemType;
  value->Item = item;
  GlobalUnlock(block);
  TTWCapability capability{cap, TWON_ONEVALUE, block};
  const TW_UINT16 result = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  GlobalFree(block);
  return result;
}

TW_UINT16 ScannerTest::SetFrame(double left, double top, double right, double bottom) {
  const auto fix = [](double v) {
    // The low 16 bits hold the whole part and the high 16 the fraction in 65536ths: 1.5 becomes 1
    // and 32768.
    const TW_UINT32 bits = Fix32Bits(v);
    return TTWFix32{static_cast<TW_INT16>(bits & 0xFFFF), static_cast<TW_UINT16>(bits >> 16)};
  };
  TDCImageLayout layout{};
  layout.Frame = TDCFrame{fix(left), fix(top), fix(right), fix(bottom)};
  return Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

TDCImageLayout ScannerTest::Layout(TW_UINT16 msg) {
  TDCImageLayout layout{};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, msg, &layout), TWRC_SUCCESS);
  return layout;
}

TW_UINT16 ScannerTest::Enable(bool showUI) {
  TDCUserInterface ui{};
  ui.ShowUI = showUI ? 0xFFFF : 0;
  ui.ModalUI = ui.ShowUI;
  return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
}

TDCImageInfo ScannerTest::ImageInfo() {
  TDCImageInfo info{};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  return info;
}

TransferredPage ScannerTest::TransferPage() {
  TransferredPage page{};
  // The image info is asked before the transfer, while the page is still waiting.
  page.info = ImageInfo();
  TW_HANDLE handle{};
  const TW_UINT16 result = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
  EXPECT_EQ(result, TWRC_XFERDONE);
  // Only a completed transfer hands over a block, which the decoder then frees.
  if (result == TWRC_XFERDONE) page.dib = DecodeDib(handle);
  TDCPendingXfers pending{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  page.countAfter = pending.Count;
  return page;
}

// Leaves the source enabled, so a caller has to disable it before changing capabilities. The list
// is cleared first so that only this scan's requests are compared.
std::vector<TransferredPage> ScannerTest::ScanAll() {
  std::vector<TransferredPage> pages;
  gManagerCalls.clear();
  EXPECT_EQ(Enable(false), TWRC_SUCCESS);
  EXPECT_EQ(RequestsToApplication(), std::vector<TW_UINT16>{MSG_XFERREADY});
  // Stops when no page is pending, or after 64 pages if the count never reaches 0.
  for (int guard = 0; guard < 64; ++guard) {
    pages.push_back(TransferPage());
    if (pages.back().countAfter == 0) break;
  }
  return pages;
}

TransferredPage ScannerTest::ScanOnePage() {
  // The count of 1 stays in force for later scans in the same session.
  EXPECT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
  const auto pages = ScanAll();
  EXPECT_EQ(pages.size(), 1u);
  return pages.empty() ? TransferredPage{} : pages.front();
}

}  // namespace Pictavo::Test::Scanner
