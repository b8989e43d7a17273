// A module of several sources: each is listed, and each triplet tells the module which one it
// is for, also with two of them open at once.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <stdlib.h>

#include <string>

#include "dsm/source_catalogue.h"
#include "tests/dsm/dsm_fixture.h"
#include "tests/dsm/multi_source_probe.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class DsmMultiSourceTest : public DsmTest {
 protected:
  void SetUp() override {
    DsmTest::SetUp();
    FDirectory = ConfigDirectory() / "sources";
    std::filesystem::create_directories(FDirectory);
    std::filesystem::copy_file(DSM_MULTI_SOURCE_MODULE, FDirectory / "multi.so");
    setenv("PICTAVO_TWAIN_SOURCES", FDirectory.c_str(), 1);
    unsetenv("PICTAVO_TEST_MULTI_SOURCES");
  }
  void TearDown() override {
    if (FProbeModule != nullptr) dlclose(FProbeModule);
    unsetenv("PICTAVO_TEST_MULTI_SOURCES");
    DsmTest::TearDown();
  }

  MultiSourceProbe& Multi() {
    if (FProbeModule == nullptr) FProbeModule = dlopen((FDirectory / "multi.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (FProbeModule == nullptr) throw std::runtime_error("the manager has not loaded the multi-source module");
    auto probe = reinterpret_cast<MultiSourceProbe* (*)()>(dlsym(FProbeModule, "MultiSourceProbe"));
    return *probe();
  }

  std::filesystem::path FDirectory;
  void* FProbeModule = nullptr;
};

TEST_F(DsmMultiSourceTest, EachSourceOfTheModuleIsListedAfterTheBuiltInOnes) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  EXPECT_THAT(ListSources(app), ElementsAre(kVirtualScannerName, "Pictavo Multi 1", "Pictavo Multi 2"));
}

TEST_F(DsmMultiSourceTest, EveryTripletNamesTheSourceItIsFor) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  TDCIdentity first = SourceNamed("Pictavo Multi 1");
  TDCIdentity second = SourceNamed("pictavo multi 2");  // looked up without regard to case
  ASSERT_EQ(OpenSource(app, first), TWRC_SUCCESS);
  ASSERT_EQ(OpenSource(app, second), TWRC_SUCCESS);
  ASSERT_NE(first.Id, second.Id);
  TDCPendingXfers pending{};
  ASSERT_EQ(Call(app, &second, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  ASSERT_EQ(CloseSource(app, first), TWRC_SUCCESS);
  const std::string one = "Pictavo Multi 1";
  const std::string two = "Pictavo Multi 2";
  EXPECT_THAT(Multi().received,
              ElementsAre(MultiSourceTriplet{first.Id, one, DAT_ENTRYPOINT, MSG_SET},
                          MultiSourceTriplet{first.Id, one, DAT_IDENTITY, MSG_OPENDS},
                          MultiSourceTriplet{second.Id, two, DAT_ENTRYPOINT, MSG_SET},
                          MultiSourceTriplet{second.Id, two, DAT_IDENTITY, MSG_OPENDS},
                          MultiSourceTriplet{second.Id, two, DAT_PENDINGXFERS, MSG_GET},
                          MultiSourceTriplet{first.Id, one, DAT_IDENTITY, MSG_CLOSEDS}));
  ASSERT_EQ(CloseSource(app, second), TWRC_SUCCESS);
}

// A module can stay loaded after the manager let it go: the SANE module is linked with
// -z nodelete, and here the test holds this one. The loader keeps knowing it by the name it was
// loaded under (its descriptor's), so the next session's module, opened under a descriptor of
// the same number, must still be loaded as itself and not be taken for the one still loaded.
TEST_F(DsmMultiSourceTest, AModuleThatStaysLoadedIsNotTakenForTheNextSessionsModule) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  ASSERT_THAT(ListSources(app), ElementsAre(kVirtualScannerName, "Pictavo Multi 1", "Pictavo Multi 2"));
  Multi();  // loaded by the test as well
  ASSERT_EQ(CloseManager(app), TWRC_SUCCESS);
  const auto other = ConfigDirectory() / "other";
  std::filesystem::create_directories(other);
  std::filesystem::copy_file(DSM_TEST_SOURCE_MODULE, other / "single.so");
  setenv("PICTAVO_TWAIN_SOURCES", other.c_str(), 1);
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  EXPECT_THAT(ListSources(app), ElementsAre(kVirtualScannerName, kTestSourceName));
  ASSERT_EQ(CloseManager(app), TWRC_SUCCESS);
}

TEST_F(DsmMultiSourceTest, HowManySourcesAModuleMayList) {
  struct Case {
    const char* listed;
    std::size_t sources;  // besides the virtual scanner
    const char* note;     // empty: none
  };
  const Case cases[] = {
      {"0", 0, ""},  // a module with nothing to offer is no fault
      {"300", Dsm::kMaxSourcesPerModule, "stopped listing the sources of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    setenv("PICTAVO_TEST_MULTI_SOURCES", c.listed, 1);
    TDCIdentity app = MakeApplication("App");
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
    const std::string notes = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(ListSources(app), SizeIs(1 + c.sources));
    if (*c.note == '\0') {
      EXPECT_THAT(notes, IsEmpty());
    } else {
      EXPECT_THAT(notes, HasSubstr(c.note));
    }
    ASSERT_EQ(CloseManager(app), TWRC_SUCCESS);
  }
}

}  // namespace
}  // namespace Pictavo::Test
