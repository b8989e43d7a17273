#include "tests/scanner/scanner_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsm/virtual_scanner/virtual_scanner_dialog.h"
#include "twain/capability_container.h"

namespace Pictavo::Test::Scanner {

namespace {

std::vector<ManagerCall> gManagerCalls;
TW_UINT16 gManagerAnswer = TWRC_SUCCESS;

TW_UINT16 TWAIN_CALL FakeManagerEntry(PDCIdentity origin, PDCIdentity destination, TW_UINT32 dg, TW_UINT16 dat,
                                      TW_UINT16 msg, TW_MEMREF) {
  gManagerCalls.push_back(ManagerCall{origin ? origin->Id : 0, destination ? destination->Id : 0, dg, dat, msg});
  return gManagerAnswer;
}

TW_UINT32 Load(const std::uint8_t* bytes, std::size_t width) {
  TW_UINT32 value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<TW_UINT32>(bytes[i]) << (8 * i);
  return value;
}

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
      for (TW_UINT32 i = 0; i < count && 14 + (i + 1) * width <= size; ++i) {
        read.items.push_back(Load(bytes + 14 + i * width, width));
      }
      break;
    }
    case TWON_ARRAY: {
      const TW_UINT32 count = Load(bytes + 2, 4);
      EXPECT_EQ(size, 6 + count * width);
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

double Fix32(TW_UINT32 bits) {
  return static_cast<std::int16_t>(bits & 0xFFFF) + static_cast<double>(bits >> 16) / 65536.0;
}

TW_UINT32 Fix32Bits(double value) {
  const auto scaled = static_cast<std::int32_t>(std::lround(value * 65536.0));
  return static_cast<TW_UINT32>(static_cast<std::uint16_t>(scaled >> 16)) |
         (static_cast<TW_UINT32>(scaled & 0xFFFF) << 16);
}

std::uint32_t DecodedDib::Colour(std::int32_t x, std::int32_t y) const {
  const std::uint32_t value = Value(x, y);
  if (bitCount > 8) return value;
  return value < table.size() ? table[value] : 0xFF000000u;  // an index past the table: never a colour
}

DecodedDib DecodeDib(HGLOBAL handle) {
  DecodedDib dib;
  dib.blockSize = GlobalSize(handle);
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(handle));
  if (!bytes || dib.blockSize < 40) {
    ADD_FAILURE() << "the DIB block cannot be read";
    if (bytes) GlobalUnlock(handle);
    GlobalFree(handle);
    return dib;
  }
  EXPECT_EQ(Load(bytes, 4), 40u) << "a BITMAPINFOHEADER";
  dib.width = static_cast<std::int32_t>(Load(bytes + 4, 4));
  dib.height = static_cast<std::int32_t>(Load(bytes + 8, 4));
  EXPECT_EQ(Load(bytes + 12, 2), 1u) << "one plane";
  dib.bitCount = static_cast<std::uint16_t>(Load(bytes + 14, 2));
  dib.compression = Load(bytes + 16, 4);
  dib.xPelsPerMeter = static_cast<std::int32_t>(Load(bytes + 24, 4));
  dib.yPelsPerMeter = static_cast<std::int32_t>(Load(bytes + 28, 4));
  dib.clrUsed = Load(bytes + 32, 4);
  const std::size_t entries = dib.clrUsed ? dib.clrUsed : (dib.bitCount <= 8 ? (1u << dib.bitCount) : 0);
  const std::size_t stride = (static_cast<std::size_t>(dib.width) * dib.bitCount + 31) / 32 * 4;
  const std::size_t rows = static_cast<std::size_t>(std::abs(dib.height));
  const std::size_t bitsOffset = 40 + entries * 4;
  EXPECT_EQ(dib.blockSize, bitsOffset + stride * rows) << "header, table and padded rows fill the block exactly";
  if (dib.blockSize >= bitsOffset + stride * rows && dib.width > 0) {
    for (std::size_t i = 0; i < entries; ++i) dib.table.push_back(Load(bytes + 40 + i * 4, 3));
    dib.values.resize(static_cast<std::size_t>(dib.width) * rows);
    for (std::size_t y = 0; y < rows; ++y) {
      const std::size_t stored = dib.height > 0 ? rows - 1 - y : y;  // bottom-up: the top row comes last
      const std::uint8_t* row = bytes + bitsOffset + stored * stride;
      for (std::size_t x = 0; x < static_cast<std::size_t>(dib.width); ++x) {
        std::uint32_t value;
        if (dib.bitCount == 24) {
          value = Load(row + x * 3, 3);
        } else {
          const std::size_t bit = x * dib.bitCount;
          value = (row[bit / 8] >> (8 - dib.bitCount - bit % 8)) & ((1u << dib.bitCount) - 1);
        }
        dib.values[y * static_cast<std::size_t>(dib.width) + x] = value;
      }
      for (std::size_t pad = (static_cast<std::size_t>(dib.width) * dib.bitCount + 7) / 8; pad < stride; ++pad) {
        EXPECT_EQ(row[pad], 0) << "row padding is zero";
      }
    }
  }
  GlobalUnlock(handle);
  EXPECT_EQ(GlobalFree(handle), HGLOBAL{});
  return dib;
}

std::vector<ManagerCall>& ScannerTest::ManagerCalls() { return gManagerCalls; }

void ScannerTest::SetManagerAnswer(TW_UINT16 answer) { gManagerAnswer = answer; }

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
  setenv(Dsm::VirtualScanner::kNoTerminalVariable, "1", 1);
  gManagerCalls.clear();
  gManagerAnswer = TWRC_SUCCESS;
  FBlocksBefore = Win32::LiveGlobalBlocks();
  FApplication.Id = kApplicationId;
  FSelf.Id = kSourceId;
}

void ScannerTest::TearDown() {
  if (FOpen) {
    // Back to state 4 from wherever the test stopped, then closed.
    TDCPendingXfers pending{};
    Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    for (int i = 0; i < 16 && Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS; ++i) {
    }
    TDCUserInterface ui{};
    Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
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
  page.info = ImageInfo();
  TW_HANDLE handle{};
  const TW_UINT16 result = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
  EXPECT_EQ(result, TWRC_XFERDONE);
  if (result == TWRC_XFERDONE) page.dib = DecodeDib(handle);
  TDCPendingXfers pending{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  page.countAfter = pending.Count;
  return page;
}

std::vector<TransferredPage> ScannerTest::ScanAll() {
  std::vector<TransferredPage> pages;
  gManagerCalls.clear();
  EXPECT_EQ(Enable(false), TWRC_SUCCESS);
  EXPECT_EQ(RequestsToApplication(), std::vector<TW_UINT16>{MSG_XFERREADY});
  for (int guard = 0; guard < 64; ++guard) {
    pages.push_back(TransferPage());
    if (pages.back().countAfter == 0) break;
  }
  return pages;
}

TransferredPage ScannerTest::ScanOnePage() {
  EXPECT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
  const auto pages = ScanAll();
  EXPECT_EQ(pages.size(), 1u);
  return pages.empty() ? TransferredPage{} : pages.front();
}

}  // namespace Pictavo::Test::Scanner
