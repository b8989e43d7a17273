#pragma once
// Drives the virtual scanner through its DS_Entry as a manager would: a fake manager entry point
// records the source's callbacks (MSG_XFERREADY, MSG_CLOSEDSREQ), and helpers send triplets,
// read the containers the source hands out, and decode its DIBs independently of its code.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "dsm/virtual_scanner/virtual_scanner.h"
#include "tests/support/win32_test_hooks.h"
#include "protocol/fix32.h"
#include "protocol/twain_records.h"
#include "tests/support/dib_decoder.h"

namespace Pictavo::Test::Scanner {

using namespace Pictavo;

// A capability container as the source filled it.
struct ReadContainer {
  TW_UINT16 conType = 0;
  TW_UINT16 itemType = 0;
  std::vector<TW_UINT32> items;  // enumeration or array, zero-extended
  TW_UINT32 currentIndex = 0;
  TW_UINT32 defaultIndex = 0;
  TW_UINT32 item = 0;  // one-value
  TW_UINT32 minValue = 0, maxValue = 0, stepSize = 0, defaultValue = 0, currentValue = 0;  // range
};

// TW_FIX32 values as the source's containers and records carry them.
inline double Fix32(TW_UINT32 bits) { return Fix32ToDouble(Fix32FromBits(bits)); }
inline double Fix32(TTWFix32 value) { return Fix32ToDouble(value); }
inline TW_UINT32 Fix32Bits(double value) { return Pictavo::Fix32Bits(DoubleToFix32(value)); }

// A packed DIB read back from its block by the tests' one decoder.
using Pictavo::Test::DecodedDib;

// Reads, checks the layout of, and frees the block.
DecodedDib DecodeDib(HGLOBAL dib);

struct ManagerCall {
  TW_UINT32 originId;
  TW_UINT32 destinationId;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
};

struct TransferredPage {
  TDCImageInfo info;
  DecodedDib dib;
  TW_UINT16 countAfter;
};

class ScannerTest : public ::testing::Test {
 protected:
  static constexpr TW_UINT32 kApplicationId = 1;
  static constexpr TW_UINT32 kSourceId = 42;

  void SetUp() override;
  void TearDown() override;

  // Sends a triplet from the application.
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
  TW_UINT16 Condition();  // DAT_STATUS

  void Open(bool withEntryPoint = true);
  std::optional<ReadContainer> Query(TW_UINT16 cap, TW_UINT16 msg = MSG_GET);
  TW_UINT16 SetOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item);
  TW_UINT16 SetFix32(TW_UINT16 cap, double value) { return SetOneValue(cap, TWTY_FIX32, Fix32Bits(value)); }
  TW_UINT16 SetUInt16(TW_UINT16 cap, TW_UINT16 value) { return SetOneValue(cap, TWTY_UINT16, value); }
  TW_UINT16 SetFrame(double left, double top, double right, double bottom);
  TDCImageLayout Layout(TW_UINT16 msg = MSG_GET);

  TW_UINT16 Enable(bool showUI);
  TDCImageInfo ImageInfo();
  // One native transfer and its end; fails the test if the source does not deliver.
  TransferredPage TransferPage();
  // Enables without the dialog and transfers every page until the count reaches 0.
  std::vector<TransferredPage> ScanAll();
  TransferredPage ScanOnePage();

  // Callbacks the fake manager received, and what it answers to the next ones.
  static std::vector<ManagerCall>& ManagerCalls();
  static void SetManagerAnswer(TW_UINT16 answer);
  std::vector<TW_UINT16> RequestsToApplication() const;

 private:
  TDCIdentity FApplication{};
  TDCIdentity FSelf{};
  std::size_t FBlocksBefore = 0;
  bool FOpen = false;
};

}  // namespace Pictavo::Test::Scanner
