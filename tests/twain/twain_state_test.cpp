// The engine's model of the TWAIN state: it follows what the manager and the source accepted,
// the transfer loop runs on it, and the way down starts from it.
#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

using Message = NotifyWindow::Message;

int StateOf(const TTwain& engine) { return static_cast<int>(engine.State()); }

TEST_F(EngineTest, TheStateFollowsEveryAcceptedStepOfAnAcquisition) {
  fake.AddSource("Flatbed");
  NotifyWindow window;
  std::vector<int> atMessage;  // engine and fake, as each image arrives
  window.OnMessage = [&](const Message&) {
    atMessage.push_back(StateOf(*engine));
    atMessage.push_back(fake.TwainState());
  };
  EXPECT_EQ(StateOf(*engine), 2);
  for (int state : {3, 4, 5}) {
    engine->DCTerminate();
    ReachState(state);
    EXPECT_EQ(StateOf(*engine), state);
    EXPECT_EQ(fake.TwainState(), state);
  }
  engine->DCTerminate();
  engine->DCAcquire(true, window.Handle());
  fake.QueueNewImage();
  fake.QueueNewImage();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  MSG msg{};
  engine->ProcessDCMessage(msg, kParentWnd);
  EXPECT_EQ(atMessage, (std::vector<int>{7, 7, 7, 7})) << "each image arrives while the source transfers";
  EXPECT_EQ(StateOf(*engine), 2);
  EXPECT_EQ(fake.TwainState(), 2);
}

struct Refusal {
  const char* name;
  int state;  // reached before the refused step
  TW_UINT32 DG;
  TW_UINT16 DAT;
  TW_UINT16 MSG;
  std::function<void(TTwain&)> step;
};

class RefusedSteps : public EngineTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedSteps, LeaveTheStateWhereItWas) {
  fake.AddSource("Flatbed");
  ReachState(GetParam().state);
  fake.On(GetParam().DG, GetParam().DAT, GetParam().MSG).Return(TWRC_FAILURE).Once();
  GetParam().step(*engine);
  EXPECT_EQ(StateOf(*engine), GetParam().state);
  EXPECT_EQ(fake.TwainState(), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RefusedSteps,
    ::testing::Values(
        Refusal{"OpenDSM", 2, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, [](TTwain& e) { e.DCOpenDSM(); }},
        Refusal{"OpenDS", 3, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, [](TTwain& e) { e.DCOpenDS(); }},
        Refusal{"EnableDS", 4, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, [](TTwain& e) { e.DCEnableDS(false); }},
        Refusal{"DisableDS", 5, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, [](TTwain& e) { e.DCDisableDS(); }},
        Refusal{"CloseDS", 4, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, [](TTwain& e) { e.DCCloseDS(); }},
        // The flag says closed whatever the manager answered; the state says where it is.
        Refusal{"CloseDSM", 3, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, [](TTwain& e) { e.DCCloseDSM(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A derived engine that takes the ready transfer later: DCTerminate finds the source in
// state 6, and resets the pending transfers before it disables the source.
TEST_F(EngineTest, TerminateInStateSixResetsThePendingTransfersFirst) {
  struct Deferring : TTwain {
    using TTwain::TTwain;
    void DCTransferImage(THandle) override {}
  };
  fake.AddSource("Flatbed");
  auto deferring = MakeEngine<Deferring>();
  deferring->DCAcquire(true, 0);
  fake.QueueNewImage();
  fake.QueueEvent(TWRC_DSEVENT, MSG_XFERREADY);
  MSG msg{};
  deferring->ProcessDCMessage(msg, kParentWnd);
  ASSERT_EQ(StateOf(*deferring), 6);
  fake.ClearLog();
  deferring->DCTerminate();
  EXPECT_THAT(fake.Texts(), ElementsAre("CONTROL/PENDINGXFERS/RESET S",
                                        "CONTROL/USERINTERFACE/DISABLEDS S ShowUI=0 ModalUI=0 hParent=4711",
                                        "CONTROL/IDENTITY/CLOSEDS - \"Flatbed\"",
                                        "CONTROL/PARENT/CLOSEDSM - parent=4711"));
  EXPECT_EQ(fake.TwainState(), 2);
  boxes.ExpectNone();
}

}  // namespace
}  // namespace Pictavo::Test
