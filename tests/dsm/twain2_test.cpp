// The manager as a TWAIN 2 manager: an application's callbacks per source, events delivered
// through them from any thread, the entry point given to TWAIN 2 sources, and standard sources
// loaded from a source directory such as /usr/local/lib/twain.
#include <gmock/gmock.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::ElementsAre;

// What the application's callback heard: source Id, application Id, DG, DAT, MSG, RefCon.
struct Heard {
  TW_UINT32 source;
  TW_UINT32 application;
  TW_UINT32 DG;
  TW_UINT16 DAT;
  TW_UINT16 MSG;
  TW_UINTPTR refCon;
  bool operator==(const Heard&) const = default;
};

std::mutex gHeardLock;
std::vector<Heard> gHeard;
TW_UINT16 gAnswer = TWRC_SUCCESS;

TW_UINT16 TWAIN_CALL Callback(PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                              TW_MEMREF pData) {
  const std::lock_guard guard(gHeardLock);
  gHeard.push_back({pOrigin ? TW_UINT32{pOrigin->Id} : 0, pDest ? TW_UINT32{pDest->Id} : 0, DG, DAT, MSG,
                    reinterpret_cast<TW_UINTPTR>(pData)});
  return gAnswer;
}

std::vector<Heard> TakeHeard() {
  const std::lock_guard guard(gHeardLock);
  return std::exchange(gHeard, {});
}

class DsmTwain2Test : public DsmTest {
 protected:
  void SetUp() override {
    DsmTest::SetUp();
    TakeHeard();
    gAnswer = TWRC_SUCCESS;
    app.SupportedGroups |= DF_APP2;
  }
  void TearDown() override {
    MSG msg{};
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    DsmTest::TearDown();
  }
  // Opens the manager without a window (a null pData, as on Linux) and the test source.
  void OpenTestSource() {
    ASSERT_EQ(OpenManagerWithoutWindow(app), TWRC_SUCCESS);
    ASSERT_EQ(Field(app.SupportedGroups) & DF_DSM2, DF_DSM2);
    source = SourceNamed(kTestSourceName);
    ASSERT_EQ(OpenSource(app, source), TWRC_SUCCESS);
  }
  TW_UINT16 Register(TW_UINT16 DAT, TW_UINTPTR refCon) {
    if (DAT == DAT_CALLBACK2) {
      TTWCallback2 record{reinterpret_cast<TW_MEMREF>(&Callback), refCon, 0};
      return Call(app, &source, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &record);
    }
    TTWCallback record{reinterpret_cast<TW_MEMREF>(&Callback), static_cast<TW_UINT32>(refCon), 0};
    return Call(app, &source, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &record);
  }
  bool QueueHolds(UINT message) {
    MSG msg{};
    return PeekMessageA(&msg, 0, message, message, PM_NOREMOVE) != FALSE;
  }
  // The source reports from a thread of its own, as a scanner's reader thread does.
  TW_UINT16 ReportFromAnotherThread(TW_UINT16 event) {
    TW_UINT16 rc = TWRC_FAILURE;
    std::thread([&] { rc = Probe().Report(event); }).join();
    return rc;
  }

  TDCIdentity app = MakeApplication("TWAIN 2 App");
  TDCIdentity source{};
};

constexpr UINT kDsmEventMessage = WM_USER + 0x3F00;

class CallbackKinds : public DsmTwain2Test, public ::testing::WithParamInterface<TW_UINT16> {};

TEST_P(CallbackKinds, EventsGoThroughTheCallbackFromAnyThreadAndNothingIsPosted) {
  OpenTestSource();
  ASSERT_EQ(Register(GetParam(), 0x1234), TWRC_SUCCESS);
  ASSERT_EQ(Enable(app, source), TWRC_SUCCESS);
  ASSERT_EQ(ReportFromAnotherThread(MSG_XFERREADY), TWRC_SUCCESS);
  ASSERT_EQ(ReportFromAnotherThread(MSG_DEVICEEVENT), TWRC_SUCCESS);
  EXPECT_THAT(TakeHeard(), ElementsAre(Heard{source.Id, app.Id, DG_CONTROL, DAT_NULL, MSG_XFERREADY, 0x1234},
                                       Heard{source.Id, app.Id, DG_CONTROL, DAT_NULL, MSG_DEVICEEVENT, 0x1234}));
  EXPECT_FALSE(QueueHolds(kDsmEventMessage)) << "an application with a callback is not posted to";
  // Told by the callback: the source is in state 6 for the application.
  TDCImageInfo info{};
  EXPECT_EQ(Call(app, &source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  TDCPendingXfers pending{};
  EXPECT_EQ(Call(app, &source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(Disable(app, source), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Twain2, CallbackKinds, ::testing::Values(DAT_CALLBACK2, DAT_CALLBACK),
                         [](const auto& info) { return info.param == DAT_CALLBACK2 ? "Callback2" : "Callback"; });

TEST_F(DsmTwain2Test, ACallbackThatRefusesLeavesTheEventForProcessEvent) {
  OpenTestSource();
  ASSERT_EQ(Register(DAT_CALLBACK2, 0), TWRC_SUCCESS);
  ASSERT_EQ(Enable(app, source), TWRC_SUCCESS);
  gAnswer = TWRC_FAILURE;
  ASSERT_EQ(Probe().Report(MSG_XFERREADY), TWRC_SUCCESS);
  EXPECT_EQ(TakeHeard().size(), 1u);
  TDCImageInfo info{};
  EXPECT_EQ(Call(app, &source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_FAILURE) << "not told: state 5";
  EXPECT_THAT(PumpEvents(app, source), ElementsAre(MSG_XFERREADY));
}

TEST_F(DsmTwain2Test, AnApplicationWithoutACallbackPollingWithItsOwnMessageHearsTheEvent) {
  OpenTestSource();
  ASSERT_EQ(Enable(app, source), TWRC_SUCCESS);
  ASSERT_EQ(ReportFromAnotherThread(MSG_CLOSEDSREQ), TWRC_SUCCESS);
  MSG own{};
  own.message = WM_TIMER;
  TDCEvent event{&own, MSG_NULL};
  EXPECT_EQ(Call(app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT)
      << "the application's message stays its own";
  EXPECT_EQ(event.TWMessage, MSG_CLOSEDSREQ);
}

TEST_F(DsmTwain2Test, CallbacksAreRegisteredPerSourceAndRefusedWithoutARecord) {
  OpenTestSource();
  TDCIdentity other = source;
  other.Id = source.Id + 4242;  // no open source of this application
  TTWCallback2 record{reinterpret_cast<TW_MEMREF>(&Callback), 0, 0};
  EXPECT_EQ(Call(app, &other, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &record), TWRC_FAILURE);
  EXPECT_EQ(Call(app, &source, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Status(app, &source), TWCC_BADVALUE);
  EXPECT_EQ(Call(app, &source, DG_CONTROL, DAT_CALLBACK2, MSG_GET, &record), TWRC_FAILURE);
  EXPECT_EQ(Status(app, &source), TWCC_BADPROTOCOL);
}

TEST_F(DsmTwain2Test, ATwain2SourceGetsTheEntryPointAndOneThatRefusesItIsNotOpened) {
  ASSERT_EQ(OpenManagerWithoutWindow(app), TWRC_SUCCESS);
  source = SourceNamed(kTestSourceName);
  Probe().refuseEntryPoint = true;
  EXPECT_EQ(OpenSource(app, source), TWRC_FAILURE);
  Probe().refuseEntryPoint = false;
  source = SourceNamed(kTestSourceName);
  ASSERT_EQ(OpenSource(app, source), TWRC_SUCCESS);
  const TDCEntryPoint& given = Probe().entryPoint;
  EXPECT_EQ(Field(given.Size), sizeof(TDCEntryPoint));
  // Copied out: the record is packed, so its pointers need not be aligned for a reference.
  const TDSMMemAllocate allocate = given.DSM_MemAllocate;
  const TDSMMemLock lock = given.DSM_MemLock;
  ASSERT_NE(allocate, nullptr);
  ASSERT_NE(lock, nullptr);
  // The memory functions work for what the source hands over.
  const TW_HANDLE block = allocate(16);
  ASSERT_NE(HandleValue(block), 0u);
  auto* bytes = static_cast<std::uint8_t*>(lock(block));
  ASSERT_NE(bytes, nullptr);
  bytes[15] = 7;
  given.DSM_MemUnlock(block);
  given.DSM_MemFree(block);
}

// ---- Standard sources ---------------------------------------------------------------------

class DsmStandardSourcesTest : public DsmTest {
 protected:
  void SetUp() override {
    DsmTest::SetUp();
    setenv("PICTAVO_TWAIN_DS_DIRECTORY", DSM_STANDARD_SOURCE_DIR, 1);
  }
};

TEST_F(DsmStandardSourcesTest, DsFilesInFoldersAreListedAndOneThatThrowsIsSkipped) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  // The manager's own, then its modules, then the standard ones; the thrower is left out and
  // the file that only looks like a source is not loaded.
  EXPECT_THAT(ListSources(app), ElementsAre(kVirtualScannerName, kTestSourceName, "Pictavo Standard Test Source"));
  TDCIdentity standard = SourceNamed("Pictavo Standard Test Source");
  ASSERT_EQ(OpenSource(app, standard), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(app, standard), TWRC_SUCCESS);
}

TEST_F(DsmStandardSourcesTest, AStandardDirectoryOthersCanWriteIsNotLoaded) {
  char pattern[] = "/tmp/pictavo-ds-dir-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path directory = pattern;
  std::filesystem::create_directories(directory / "Standard Test");
  std::filesystem::copy_file(DSM_STANDARD_SOURCE_MODULE, directory / "Standard Test" / "standard.ds");
  std::filesystem::permissions(directory / "Standard Test", std::filesystem::perms::others_write,
                               std::filesystem::perm_options::add);
  setenv("PICTAVO_TWAIN_DS_DIRECTORY", pattern, 1);
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  EXPECT_THAT(ListSources(app), ElementsAre(kVirtualScannerName, kTestSourceName));
  EXPECT_EQ(CloseManager(app), TWRC_SUCCESS);
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Pictavo::Test
