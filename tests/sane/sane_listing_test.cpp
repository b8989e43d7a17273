// Listing the SANE devices leaves no backend in this process (every program of the component
// lists its sources as it starts); opening a device loads that device's backend and no other.
#include <gmock/gmock.h>

#include <fstream>
#include <set>
#include <string>

#include "tests/sane/sane_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The SANE backends mapped into this process, by name ("test" for libsane-test.so.1.1.1).
std::set<std::string> MappedBackends() {
  std::set<std::string> backends;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t at = line.find("/libsane-");
    if (at == std::string::npos) continue;
    const std::string name = line.substr(at + 9);
    backends.insert(name.substr(0, name.find(".so")));
  }
  return backends;
}

TEST_F(SaneSourceTest, ListingLoadsNoBackendAndOpeningOnlyTheDevicesOwn) {
  // A second backend configured: listing would load it with the test backend.
  std::ofstream(ConfigDir() / "dll.conf") << "test\npnm\n";
  ASSERT_EQ(OpenManager(), TWRC_SUCCESS);
  EXPECT_THAT(ListSources(), ::testing::IsSupersetOf({"test:0", "test:1"}));
  EXPECT_THAT(MappedBackends(), IsEmpty()) << "the listing's backends stayed in the process";
  ASSERT_EQ(OpenSource("test:0"), TWRC_SUCCESS);
  EXPECT_THAT(MappedBackends(), ElementsAre("test"));
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  EXPECT_EQ(TransferOne().rc, TWRC_XFERDONE) << "the device scans with its own backend";
}

}  // namespace
}  // namespace Pictavo::Test
