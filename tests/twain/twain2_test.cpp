// The engine as a TWAIN 2 application, against a TWAIN 2 manager as Linux has it: the entry
// point and memory functions after MSG_OPENDSM, the callback of a TWAIN 2 source that signals
// from another thread, native images in the manager's heap, DIB or TIFF.
#include <cstring>

#include "platform/dib_layout.h"
#include "protocol/global_memory.h"
#include "protocol/twain_messages.h"
#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

using Message = NotifyWindow::Message;

// ---- A baseline TIFF, written from the format's own description -------------------------

struct TiffSpec {
  std::uint32_t width = 3, height = 2;
  std::uint16_t bits = 8, samples = 1;
  std::uint16_t photometric = 1;  // 0 white is zero, 1 black is zero, 2 RGB
  std::uint16_t compression = 1;  // none
  bool bigEndian = false;
  std::vector<std::uint8_t> rows;  // packed, each row whole bytes
};

std::vector<std::uint8_t> WriteTiff(const TiffSpec& spec) {
  std::vector<std::uint8_t> out;
  auto u16 = [&](std::uint32_t v) {
    if (spec.bigEndian) {
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v));
    } else {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  };
  auto u32 = [&](std::uint32_t v) {
    if (spec.bigEndian) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    } else {
      u16(v & 0xFFFF);
      u16(v >> 16);
    }
  };
  const char order = spec.bigEndian ? 'M' : 'I';
  out = {static_cast<std::uint8_t>(order), static_cast<std::uint8_t>(order)};
  u16(42);
  u32(8);  // the directory follows the header; the pixels follow the directory
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t value;
  };
  std::vector<Entry> entries = {{256, 4, spec.width}, {257, 4, spec.height}, {258, 3, spec.bits},
                                {259, 3, spec.compression}, {262, 3, spec.photometric}, {273, 4, 0},
                                {277, 3, spec.samples}, {278, 4, spec.height},
                                {279, 4, static_cast<std::uint32_t>(spec.rows.size())}};
  const std::uint32_t pixelsAt = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  entries[5].value = pixelsAt;
  u16(static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    u16(e.tag);
    u16(e.type);
    u32(1);
    if (e.type == 3) {  // a SHORT sits in the first two bytes of the value field
      u16(e.value);
      u16(0);
    } else {
      u32(e.value);
    }
  }
  u32(0);  // no next directory
  out.insert(out.end(), spec.rows.begin(), spec.rows.end());
  return out;
}

// The pixel at (x, y) of a packed DIB in a global block as 0x00RRGGBB.
std::uint32_t PixelOf(HGLOBAL dib, std::int32_t x, std::int32_t y) {
  const TGlobalLock lock(dib);
  const auto bytes = std::as_bytes(lock.Bytes());
  const std::optional<Dib::Layout> layout = Dib::ReadPackedDib(bytes);
  if (!layout) {
    ADD_FAILURE() << "not a packed DIB";
    return 0xFFFFFFFF;
  }
  const std::byte* row = bytes.data() + layout->infoSize + layout->RowOffset(y);
  if (layout->Indexed()) {
    return layout->TableColor(bytes, Dib::ReadIndex(row, static_cast<std::size_t>(x), layout->bitCount));
  }
  const std::byte* p = row + 3 * x;
  return std::to_integer<std::uint32_t>(p[2]) << 16 | std::to_integer<std::uint32_t>(p[1]) << 8 |
         std::to_integer<std::uint32_t>(p[0]);
}

class Twain2Test : public EngineTest {
 protected:
  void SetUp() override {
    fake.SpeakTwain2();
    fake.AddSource("Flatbed");
    heapBlocks = FakeDsm::LiveHeapBlocks();
  }
  void TearDown() override {
    for (const Message& m : window.Messages()) {
      if (m.Msg == WM_TWAIN_IMAGE && m.WParam != 0) GlobalFree(HandleFromValue<HGLOBAL>(m.WParam));
    }
  }
  void Acquire() {
    engine->DCAcquire(false, window.Handle());
    ASSERT_EQ(fake.TwainState(), 5);
  }
  // The application's message loop, until its queue is empty: each message offered to the
  // engine first, as the component's hook does.
  void Pump() {
    MSG msg{};
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      if (!engine->ProcessDCMessage(msg, kParentWnd)) DispatchMessageA(&msg);
    }
  }
  std::vector<std::string> Names(std::initializer_list<TW_UINT16> dats) const {
    std::vector<std::string> names;
    for (const LoggedTriplet& t : fake.Log()) {
      if (std::find(dats.begin(), dats.end(), t.DAT) != dats.end()) names.push_back(TripletName(t.DG, t.DAT, t.MSG));
    }
    return names;
  }

  NotifyWindow window;
  std::size_t heapBlocks = 0;
};

TEST_F(Twain2Test, TheEngineTakesTheEntryPointAndRegistersItsCallback) {
  Acquire();
  EXPECT_EQ(engine->AppID.SupportedGroups & (DF_APP2 | DF_DSM2), DF_APP2 | DF_DSM2);
  EXPECT_TRUE(engine->Memory().ManagersFunctions());
  EXPECT_TRUE(engine->SourceCallsBack());
  EXPECT_TRUE(fake.CallbackRegistered());
  EXPECT_THAT(Names({DAT_PARENT, DAT_ENTRYPOINT, DAT_IDENTITY, DAT_CALLBACK, DAT_CALLBACK2}),
              ::testing::IsSupersetOf({"CONTROL/PARENT/OPENDSM", "CONTROL/ENTRYPOINT/GET", "CONTROL/IDENTITY/OPENDS",
                                       "CONTROL/CALLBACK2/REGISTER_CALLBACK"}));
  // In that order: the entry point right after the manager opened, the callback right after
  // the source did.
  const auto names = Names({DAT_PARENT, DAT_ENTRYPOINT, DAT_IDENTITY, DAT_CALLBACK2});
  const auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_EQ(at("CONTROL/ENTRYPOINT/GET"), at("CONTROL/PARENT/OPENDSM") + 1);
  EXPECT_EQ(at("CONTROL/CALLBACK2/REGISTER_CALLBACK"), at("CONTROL/IDENTITY/OPENDS") + 1);
}

TEST_F(Twain2Test, ASourceOfferingOnlyDatCallbackGetsThat) {
  fake.SpeakTwain2(/*callback2=*/false);
  Acquire();
  EXPECT_TRUE(engine->SourceCallsBack());
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK), 1);
}

TEST(Twain1Manager, NoEntryPointAndNoCallbackAreAskedOf) {
  FakeDsm fake;  // a TWAIN 1 manager: no DF_DSM2
  fake.AddSource("Flatbed");
  NotifyWindow window;
  Owned<> engine = MakeEngine();
  engine->DCAcquire(false, window.Handle());
  EXPECT_FALSE(engine->Memory().ManagersFunctions());
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET), 0);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK), 0);
  engine->DCTerminate();
}

TEST_F(Twain2Test, ASignalFromAnotherThreadRunsTheTransferInTheMessageLoop) {
  Acquire();
  const std::vector<std::uint8_t> tiff = WriteTiff({.rows = {0, 128, 255, 10, 20, 30}});
  fake.QueueHeapImage(tiff);
  fake.ClearLog();
  ASSERT_TRUE(fake.SignalFromAnotherThread(MSG_XFERREADY));
  EXPECT_THAT(fake.Log(), IsEmpty()) << "nothing is asked from inside the callback";
  Pump();
  // The whole transfer, and never MSG_PROCESSEVENT: a source that calls back is not polled.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), 0);
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 1);
  EXPECT_EQ(fake.TwainState(), 2) << fake.Dump();
  ASSERT_EQ(window.Messages().size(), 1u);
  const Message image = window.Messages()[0];
  ASSERT_EQ(image.Msg, WM_TWAIN_IMAGE);
  const HGLOBAL dib = HandleFromValue<HGLOBAL>(image.WParam);
  EXPECT_NE(GlobalSize(dib), 0u) << "a global block, whatever the manager's memory";
  EXPECT_EQ(PixelOf(dib, 0, 0), 0x000000u);
  EXPECT_EQ(PixelOf(dib, 1, 0), 0x808080u);
  EXPECT_EQ(PixelOf(dib, 2, 1), 0x1E1E1Eu);
  EXPECT_EQ(FakeDsm::LiveHeapBlocks(), heapBlocks) << "the manager's block is freed with DSM_MemFree";
}

TEST_F(Twain2Test, ACloseRequestByCallbackEndsTheAcquisition) {
  Acquire();
  ASSERT_TRUE(fake.SignalFromAnotherThread(MSG_CLOSEDSREQ));
  Pump();
  EXPECT_EQ(fake.TwainState(), 2);
  EXPECT_THAT(window.Messages(), ElementsAre(Message{WM_TWAIN_CANCEL, 0, 0}));
}

TEST_F(Twain2Test, ASignalAfterTheSourceClosedIsDropped) {
  Acquire();
  fake.QueueHeapImage(WriteTiff({.rows = {1, 2, 3, 4, 5, 6}}));
  ASSERT_TRUE(fake.SignalFromAnotherThread(MSG_XFERREADY));
  engine->DCTerminate();  // before the loop took the posted event
  Pump();
  EXPECT_THAT(window.Messages(), IsEmpty());
  EXPECT_EQ(fake.Count(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET), 0);
}

struct NativeCase {
  std::string name;
  std::function<std::vector<std::uint8_t>()> bytes;
  std::vector<std::uint32_t> pixels;  // row 0 then row 1, 0x00RRGGBB; empty: no usable image
};

class NativeImages : public Twain2Test, public ::testing::WithParamInterface<NativeCase> {};

TEST_P(NativeImages, EachIsDeliveredAsADibOrReportedAsAFailure) {
  Acquire();
  fake.QueueHeapImage(GetParam().bytes());
  ASSERT_TRUE(fake.SignalFromAnotherThread(MSG_XFERREADY));
  Pump();
  EXPECT_EQ(FakeDsm::LiveHeapBlocks(), heapBlocks);
  EXPECT_EQ(fake.TwainState(), 2);
  ASSERT_EQ(window.Messages().size(), 1u);
  const Message m = window.Messages()[0];
  if (GetParam().pixels.empty()) {
    EXPECT_EQ(m, (Message{WM_TWAIN_FAILURE, 0, 0}));
    return;
  }
  ASSERT_EQ(m.Msg, WM_TWAIN_IMAGE);
  const HGLOBAL dib = HandleFromValue<HGLOBAL>(m.WParam);
  const std::size_t width = GetParam().pixels.size() / 2;
  for (std::size_t i = 0; i < GetParam().pixels.size(); ++i) {
    EXPECT_EQ(PixelOf(dib, static_cast<std::int32_t>(i % width), static_cast<std::int32_t>(i / width)),
              GetParam().pixels[i])
        << "pixel " << i;
  }
}

std::vector<std::uint8_t> GreyDibBytes() {
  // A 2x2 8-bit grey DIB, bottom row first, rows padded to 4 bytes.
  std::vector<std::uint8_t> dib(40 + 256 * 4 + 8, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&dib[at], &v, 4); };
  put32(0, 40);
  put32(4, 2);
  put32(8, 2);
  dib[12] = 1;
  dib[14] = 8;
  for (std::uint32_t i = 0; i < 256; ++i) put32(40 + 4 * i, i << 16 | i << 8 | i);
  const std::size_t bits = 40 + 256 * 4;
  dib[bits + 0] = 30;  // bottom row
  dib[bits + 1] = 40;
  dib[bits + 4] = 10;  // top row
  dib[bits + 5] = 20;
  return dib;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, NativeImages,
    ::testing::Values(
        NativeCase{"DibInTheManagersHeap", GreyDibBytes, {0x0A0A0A, 0x141414, 0x1E1E1E, 0x282828}},
        NativeCase{"GreyTiff", [] { return WriteTiff({.width = 2, .rows = {10, 20, 30, 40}}); },
                   {0x0A0A0A, 0x141414, 0x1E1E1E, 0x282828}},
        NativeCase{"GreyTiffWhiteIsZero",
                   [] { return WriteTiff({.width = 2, .photometric = 0, .rows = {0, 255, 255, 0}}); },
                   {0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
        NativeCase{"BigEndianTiff", [] { return WriteTiff({.width = 2, .bigEndian = true, .rows = {1, 2, 3, 4}}); },
                   {0x010101, 0x020202, 0x030303, 0x040404}},
        NativeCase{"RgbTiff",
                   [] {
                     return WriteTiff({.width = 2, .samples = 3, .photometric = 2,
                                       .rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3}});
                   },
                   {0xFF0000, 0x00FF00, 0x0000FF, 0x010203}},
        NativeCase{"BilevelTiff",  // white is zero: bits 1 are black
                   [] { return WriteTiff({.width = 2, .bits = 1, .photometric = 0, .rows = {0x40, 0x80}}); },
                   {0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
        NativeCase{"NeitherDibNorTiff", [] { return std::vector<std::uint8_t>(64, 0x5A); }, {}},
        NativeCase{"TiffOfAnUnknownCompression",
                   [] { return WriteTiff({.width = 2, .compression = 0x7777, .rows = {1, 2, 3, 4}}); }, {}}),
    [](const auto& info) { return info.param.name; });

// A TIFF in a global block, as a TWAIN 1 manager's source may hand one over: its size is
// known, so one that is cut short is found out rather than read past.
TEST(Twain1Manager, ATiffInAGlobalBlockIsConvertedAndOneCutShortRefused) {
  FakeDsm fake;
  fake.AddSource("Flatbed");
  NotifyWindow window;
  Owned<> engine = MakeEngine();
  const std::vector<std::uint8_t> tiff = WriteTiff({.width = 2, .rows = {5, 6, 7, 8}});
  for (const std::size_t size : {tiff.size(), tiff.size() - 3}) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(TGlobalLock(block).Bytes().data(), tiff.data(), size);
    fake.QueueImage(block);
  }
  const std::size_t blocks = Win32::LiveGlobalBlocks();
  engine->DCAcquire(false, window.Handle());
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  MSG msg{};
  engine->ProcessDCMessage(msg, kParentWnd);
  ASSERT_EQ(window.Messages().size(), 2u);
  const HGLOBAL dib = HandleFromValue<HGLOBAL>(window.Messages()[0].WParam);
  EXPECT_EQ(window.Messages()[0].Msg, WM_TWAIN_IMAGE);
  EXPECT_EQ(PixelOf(dib, 1, 1), 0x080808u);
  EXPECT_EQ(window.Messages()[1], (Message{WM_TWAIN_FAILURE, 0, 0}));
  GlobalFree(dib);
  EXPECT_EQ(Win32::LiveGlobalBlocks(), blocks - 2) << "both TIFF blocks are freed";
}

TEST_F(Twain2Test, CapabilityContainersComeAndGoThroughTheManagersHeap) {
  fake.SetCapability(ICAP_XRESOLUTION, FakeContainer::OneValue(TWTY_FIX32, Fix32(300)));
  std::int32_t value = 0;
  ASSERT_TRUE(engine->GetCapaInteger(ICAP_XRESOLUTION, value));
  EXPECT_EQ(value, 300);
  EXPECT_EQ(fake.LiveHandedOutContainers(), 0u) << "freed with DSM_MemFree";
  // A set: the engine's own container is one of the manager's heap, freed after the call.
  ASSERT_TRUE(engine->DoOpenDS());
  fake.ClearLog();
  const std::size_t before = FakeDsm::LiveHeapBlocks();
  EXPECT_TRUE(engine->SetCapaOneValue(ICAP_XRESOLUTION, TWTY_FIX32, 150));
  ASSERT_EQ(fake.Count(DG_CONTROL, DAT_CAPABILITY, MSG_SET), 1);
  EXPECT_EQ(fake.Log().back().Value, 150u) << "the container was read from the heap block";
  EXPECT_EQ(FakeDsm::LiveHeapBlocks(), before);
  engine->DoUnOpenDS();
}

}  // namespace
}  // namespace Pictavo::Test
