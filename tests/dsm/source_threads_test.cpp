// Sources with threads of their own: a source may wait, inside a triplet, for a thread that
// calls the manager meanwhile. The manager holds no lock while a source's code runs.
#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;

struct WaitCase {
  const char* name;
  TW_UINT16 DAT;
  TW_UINT16 MSG;
  friend void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }
};

class DsmSourceThreadTest : public DsmTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(DsmSourceThreadTest, ASourceWaitingForItsOwnThreadThatCallsTheManagerGoesOn) {
  TDCIdentity app = MakeApplication("App");
  TDCIdentity source = SourceNamed(kTestSourceName);
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  TestSourceProbe& probe = Probe();
  // Shared with the source's thread, which may outlive the test when the manager blocks it.
  auto answered = std::make_shared<std::promise<TW_UINT16>>();
  std::future<TW_UINT16> answer = answered->get_future();
  bool waitedInTime = false;
  probe.onTriplet = [&, answered](const ReceivedTriplet& triplet) {
    if (triplet.DAT != GetParam().DAT || triplet.MSG != GetParam().MSG) return;
    TDCEntryPoint entry = probe.entryPoint;
    TDCIdentity self = probe.self;
    TDCIdentity application = probe.application;
    std::thread([answered, entry, self, application]() mutable {
      answered->set_value(entry.DSM_Entry(&self, &application, DG_CONTROL, DAT_NULL, MSG_DEVICEEVENT, nullptr));
    }).detach();
    waitedInTime = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  };
  ASSERT_EQ(OpenSource(app, source), TWRC_SUCCESS);
  ASSERT_EQ(Enable(app, source), TWRC_SUCCESS);
  ASSERT_EQ(Disable(app, source), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(app, source), TWRC_SUCCESS);
  probe.onTriplet = nullptr;
  EXPECT_TRUE(waitedInTime) << "the source's thread was kept waiting for the manager";
  EXPECT_EQ(CloseManager(app), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Triplets, DsmSourceThreadTest,
                         ::testing::Values(WaitCase{"OpenDS", DAT_IDENTITY, MSG_OPENDS},
                                           WaitCase{"EnableDS", DAT_USERINTERFACE, MSG_ENABLEDS},
                                           WaitCase{"DisableDS", DAT_USERINTERFACE, MSG_DISABLEDS},
                                           WaitCase{"CloseDS", DAT_IDENTITY, MSG_CLOSEDS}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Pictavo::Test
