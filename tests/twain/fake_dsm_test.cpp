// The fake manager's own guarantees that every engine test relies on.
#include <gtest/gtest-spi.h>

#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

// The manager knows an application by its record as well as by its Id. A copy with the right Id
// fails, and so does the right record once its Id is raised by one. The macros catch these
// expected failures, so the test itself passes.
TEST(FakeDsmGuarantees, AnIdentityOtherThanTheOpenedOneFailsTheTest) {
  FakeDsm fake;
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->DCOpenDSM());
  TDCIdentity copy = engine->AppID;  // same Id, another record
  TDCStatus status{};
  EXPECT_NONFATAL_FAILURE(DSM_Entry(&copy, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), "never opened");
  engine->AppID.Id += 1;
  EXPECT_NONFATAL_FAILURE(engine->DCCloseDSM(), "expected");
  EXPECT_EQ(fake.Violations().size(), 2u);
}

TEST(FakeDsmGuarantees, IsTheManagerLibraryWhileItLives) {
  {
    FakeDsm fake;
    const HMODULE library = LoadLibraryA("twain_32.dll");
    // LoadLibrary reports errors as values below 32.
    ASSERT_GE(library, 32u);
    EXPECT_EQ(reinterpret_cast<TDSMEntryProc>(GetProcAddress(library, "DSM_Entry")), &FakeDsm::Entry);
    EXPECT_EQ(DSM_Entry, &FakeDsm::Entry);
    FreeLibrary(library);
  }
  EXPECT_EQ(DSM_Entry, nullptr);
  // This manager can be loaded but exports no DSM_Entry.
  FakeDsm withoutExport(FakeDsm::Options{true, false, false});
  const HMODULE library = LoadLibraryA("TWAIN_32.DLL");
  EXPECT_EQ(GetProcAddress(library, "DSM_Entry"), nullptr);
  FreeLibrary(library);
}

}  // namespace
}  // namespace Pictavo::Test
