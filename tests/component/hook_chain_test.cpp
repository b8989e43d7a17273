// The application's message hook with one and with several components: every message still
// reaches the handler the application had before, once, whatever order the components open,
// close and go in; and the component's hook passes on what its source does not take.
#include <algorithm>
#include <array>

#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

class HookChainTest : public ComponentTest {
 protected:
  // One queued message through the application's loop; true when it reached the base hook.
  bool MessageReachesBase() {
    const int before = baseHook.calls;
    PostMessageA(0, WM_USER + 200, 0, 0);
    Application->ProcessMessages();
    return baseHook.calls == before + 1;
  }
};

TEST_F(HookChainTest, OneComponentChainsItselfInAndOut) {
  auto pictavo = MakePictavo();
  pictavo->OpenTwain();
  EXPECT_NE(Application->OnMessage, baseHook.Event());
  EXPECT_TRUE(MessageReachesBase());
  EXPECT_FALSE(baseHook.handledOnEntry) << "the previous hook gets Handled as False";
  pictavo->OpenTwain();  // a second open chains nothing more
  pictavo->CloseTwain();
  EXPECT_EQ(Application->OnMessage, baseHook.Event());
  EXPECT_TRUE(MessageReachesBase());
}

TEST_F(HookChainTest, HandledStartsFalseWithNoPreviousHook) {
  Application->OnMessage = nullptr;
  auto pictavo = MakePictavo();
  pictavo->OpenTwain();
  MSG msg{};
  bool handled = true;
  pictavo->ProcessAppMsgs(msg, handled);
  EXPECT_FALSE(handled);
  pictavo->CloseTwain();
  EXPECT_FALSE(Application->OnMessage.Assigned());
  Application->OnMessage = baseHook.Event();
}

// What the source answers decides whether the previous hook runs.
struct SourceAnswerCase {
  const char* name;
  TW_UINT16 code;
  bool handled;
};
void PrintTo(const SourceAnswerCase& c, std::ostream* os) { *os << c.name; }

class SourceAnswerTest : public HookChainTest, public ::testing::WithParamInterface<SourceAnswerCase> {};

TEST_P(SourceAnswerTest, TakenMessagesStopAtTheComponent) {
  fake.AddSource("Flatbed");
  auto pictavo = MakePictavo();
  pictavo->acquire(false);
  ASSERT_EQ(fake.TwainState(), 5);
  fake.QueueEvent(GetParam().code, MSG_NULL);
  MSG msg{};
  msg.message = WM_USER + 300;
  bool handled = true;
  pictavo->ProcessAppMsgs(msg, handled);
  EXPECT_EQ(handled, GetParam().handled);
  EXPECT_EQ(baseHook.calls, GetParam().handled ? 0 : 1);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), 1);
  EXPECT_EQ(fake.Log().back().Message, static_cast<std::uint32_t>(WM_USER + 300));
}

INSTANTIATE_TEST_SUITE_P(Answers, SourceAnswerTest,
                         ::testing::Values(SourceAnswerCase{"DsEvent", TWRC_DSEVENT, true},
                                           SourceAnswerCase{"Failure", TWRC_FAILURE, true},
                                           SourceAnswerCase{"NotDsEvent", TWRC_NOTDSEVENT, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HookChainTest, SourceNotEnabledAsksNothingAndPassesOn) {
  fake.AddSource("Flatbed");
  auto pictavo = MakePictavo();
  pictavo->OpenTwain();
  EXPECT_TRUE(MessageReachesBase());
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT), 0);
}

// Three components open their engines in order A, B, C, then each leaves - by CloseTwain or by
// being destroyed - in every one of the six orders. After each step every message still reaches
// the base hook exactly once (ASan reports a call into a freed component).
enum class Leave { Close, Destroy };

class SeveralComponentsTest : public HookChainTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(SeveralComponentsTest, EveryOrderKeepsTheChainWhole) {
  std::array<int, 3> order{0, 1, 2};
  do {
    SCOPED_TRACE(::testing::Message() << "leave order " << order[0] << order[1] << order[2]);
    std::array<TPictavo*, 3> components{};
    for (TPictavo*& c : components) {
      c = new TPictavo(nullptr);
      c->OpenTwain();
    }
    EXPECT_TRUE(MessageReachesBase());
    for (int index : order) {
      if (GetParam() == Leave::Close) {
        components[index]->CloseTwain();
      } else {
        components[index]->Free();
        components[index] = nullptr;
      }
      EXPECT_TRUE(MessageReachesBase());
    }
    EXPECT_EQ(Application->OnMessage, baseHook.Event());
    for (TPictavo* c : components) {
      if (c != nullptr) c->Free();
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

INSTANTIATE_TEST_SUITE_P(Ways, SeveralComponentsTest, ::testing::Values(Leave::Close, Leave::Destroy),
                         [](const auto& info) { return info.param == Leave::Close ? "Close" : "Destroy"; });

TEST_F(HookChainTest, AComponentThatReopensJoinsTheChainAgain) {
  auto a = MakePictavo();
  auto b = MakePictavo();
  a->OpenTwain();
  b->OpenTwain();
  a->CloseTwain();  // from the middle of the chain
  a->OpenTwain();   // now in front of b
  EXPECT_TRUE(MessageReachesBase());
  b.reset();
  EXPECT_TRUE(MessageReachesBase());
  a.reset();
  EXPECT_TRUE(MessageReachesBase());
}

}  // namespace
}  // namespace Pictavo::Test
