// The SANE source keeps its own state: addressed directly, without a manager that refuses
// triplets out of sequence before the source sees them, it refuses each one with
// TWCC_SEQERROR in every state from closed to transferring, and the refusal moves nothing.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "tests/sane/sane_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;

struct Triplet {
  const char* name;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
};

constexpr Triplet kGetCapability{"CapabilityGet", DG_CONTROL, DAT_CAPABILITY, MSG_GET};
constexpr Triplet kSetCapability{"CapabilitySet", DG_CONTROL, DAT_CAPABILITY, MSG_SET};
constexpr Triplet kEnable{"EnableDS", DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS};
constexpr Triplet kDisable{"DisableDS", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS};
constexpr Triplet kProcessEvent{"ProcessEvent", DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT};
constexpr Triplet kPendingGet{"PendingGet", DG_CONTROL, DAT_PENDINGXFERS, MSG_GET};
constexpr Triplet kEndTransfer{"EndXfer", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER};
constexpr Triplet kResetTransfers{"PendingReset", DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET};
constexpr Triplet kImageInfo{"ImageInfo", DG_IMAGE, DAT_IMAGEINFO, MSG_GET};
constexpr Triplet kLayoutGet{"LayoutGet", DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET};
constexpr Triplet kLayoutSet{"LayoutSet", DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET};
constexpr Triplet kNativeTransfer{"NativeXfer", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET};

// The module as the manager sees it, its DS_MultiEntry called with one source's identity.
class SaneSequenceTest : public SaneSourceTest {
 protected:
  void SetUp() override {
    SaneSourceTest::SetUp();
    FModule = dlopen(PICTAVO_SANE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(FModule, nullptr) << dlerror();
    FEntry = reinterpret_cast<TDSMEntryProc>(dlsym(FModule, "DS_MultiEntry"));
    ASSERT_NE(FEntry, nullptr);
    ASSERT_EQ(FEntry(nullptr, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &FSelf), TWRC_SUCCESS);
    FSelf.Id = 7001;  // as a manager would number it
    FApplication.Id = 1;
    std::strcpy(FApplication.ProductName, "SANE sequence test");
  }

  void TearDown() override {
    if (FModule) {
      Send(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS);  // whatever the state: nothing stays behind
      dlclose(FModule);
    }
    SaneSourceTest::TearDown();
  }

  // The triplet with a zeroed record of ample size.
  TW_UINT16 Send(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
    FRecord.assign(FRecord.size(), 0);
    return Send(dg, dat, msg, FRecord.data());
  }
  TW_UINT16 Send(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return FEntry(&FApplication, &FSelf, dg, dat, msg, data);
  }
  TW_UINT16 Status() {
    TDCStatus status{};
    EXPECT_EQ(Send(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    return status.ConditionCode;
  }

  // Each triplet is refused as out of sequence, and the state is left as it was.
  void ExpectOutOfSequence(const char* state, std::initializer_list<Triplet> triplets) {
    for (const Triplet& t : triplets) {
      EXPECT_EQ(Send(t.dg, t.dat, t.msg), TWRC_FAILURE) << t.name << " in " << state;
      EXPECT_EQ(Status(), TWCC_SEQERROR) << t.name << " in " << state;
    }
  }

  // MSG_ENABLEDS without the dialog; the source has no manager to call, so it hands its request
  // over at the next MSG_PROCESSEVENT.
  TW_UINT16 TakeRequest() {
    MSG message{};
    TDCEvent event{&message, MSG_NULL};
    EXPECT_EQ(Send(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
    return event.TWMessage;
  }

  void* FModule = nullptr;
  TDSMEntryProc FEntry = nullptr;
  TDCIdentity FSelf{};
  TDCIdentity FApplication{};
  std::vector<std::uint8_t> FRecord = std::vector<std::uint8_t>(512);
};

TEST_F(SaneSequenceTest, RefusesEveryTripletOutOfSequenceFromClosedToTransferring) {
  // Closed: the source exists from its entry point on, and takes nothing but an opening.
  TDCEntryPoint entryPoint{};
  entryPoint.Size = sizeof(entryPoint);  // no DSM_Entry: requests wait for MSG_PROCESSEVENT
  ASSERT_EQ(Send(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entryPoint), TWRC_SUCCESS);
  ExpectOutOfSequence("state 3", {kGetCapability, kEnable, kPendingGet, kLayoutGet, kImageInfo, kNativeTransfer});

  TDCIdentity self = FSelf;
  ASSERT_EQ(Send(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &self), TWRC_SUCCESS);
  ExpectOutOfSequence("state 4", {kDisable, kProcessEvent, kEndTransfer, kResetTransfers, kImageInfo,
                                  kNativeTransfer});

  TDCUserInterface userInterface{};
  ASSERT_EQ(Send(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &userInterface), TWRC_SUCCESS);
  ExpectOutOfSequence("state 5", {kSetCapability, kEnable, kLayoutSet, kEndTransfer, kResetTransfers, kImageInfo,
                                  kNativeTransfer});

  ASSERT_EQ(TakeRequest(), MSG_XFERREADY);
  ExpectOutOfSequence("state 6", {kSetCapability, kEnable, kDisable, kLayoutSet});
  TDCImageInfo info{};
  EXPECT_EQ(Send(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);

  TW_HANDLE dib{};
  ASSERT_EQ(Send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
  GlobalFree(dib);
  ExpectOutOfSequence("state 7", {kSetCapability, kDisable, kLayoutGet, kNativeTransfer, kResetTransfers});

  // One page on the flatbed: the batch is over, and the source is enabled again.
  TDCPendingXfers pending{};
  ASSERT_EQ(Send(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(Field(pending.Count), 0);
  ExpectOutOfSequence("state 5 after the batch", {kNativeTransfer, kEndTransfer, kSetCapability});
  ASSERT_EQ(Send(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &userInterface), TWRC_SUCCESS);
  EXPECT_EQ(Send(DG_CONTROL, DAT_CAPABILITY, MSG_SET, FRecord.data()), TWRC_FAILURE);
  EXPECT_NE(Status(), TWCC_SEQERROR);  // open again: settings may be negotiated
  ASSERT_EQ(Send(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &self), TWRC_SUCCESS);
}

TEST_F(SaneSequenceTest, ASecondOpeningOrEntryPointWhileOpenIsRefusedAndLeavesTheSessionAsItWas) {
  TDCIdentity self = FSelf;
  ASSERT_EQ(Send(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &self), TWRC_SUCCESS);
  EXPECT_EQ(Send(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &self), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_MAXCONNECTIONS);
  TDCEntryPoint entryPoint{};
  entryPoint.Size = sizeof(entryPoint);
  EXPECT_EQ(Send(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entryPoint), TWRC_FAILURE);
  EXPECT_EQ(Status(), TWCC_MAXCONNECTIONS);
  // Still open and not enabled.
  TDCUserInterface userInterface{};
  EXPECT_EQ(Send(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &userInterface), TWRC_SUCCESS);
  EXPECT_EQ(TakeRequest(), MSG_XFERREADY);
  // Closed from state 6: the manager closes a source whose application went away.
  EXPECT_EQ(Send(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &self), TWRC_SUCCESS);
}

}  // namespace
}  // namespace Pictavo::Test
