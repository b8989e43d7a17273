// TWAIN 2 applications: answered DF_DSM2, they take the manager's entry point and memory
// functions with DAT_ENTRYPOINT / MSG_GET.
#include <gmock/gmock.h>

#include <cstring>

#include "platform/linux/win32_hooks.h"
#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;

// One request for the entry point record and its expected answer. The condition is compared only
// when rc is not TWRC_SUCCESS.
struct EntryPointCase {
  const char* name;
  bool twain2;        // the application declares DF_APP2
  TW_UINT32 size;     // the Size it gives the record
  TW_UINT16 rc;
  TW_UINT16 condition;
};

// Without this, gtest would print a failing parameter as raw bytes.
void PrintTo(const EntryPointCase& c, std::ostream* out) { *out << c.name; }

class DsmEntryPointTest : public DsmTest, public ::testing::WithParamInterface<EntryPointCase> {};

// Each case opens the manager and sends one request. A refused case ends after checking the
// condition and the untouched bytes; a granted one goes on to use the functions it received.
TEST_P(DsmEntryPointTest, IsGivenToTwain2ApplicationsOnly) {
  const EntryPointCase& c = GetParam();
  TDCIdentity app = MakeApplication("App");
  if (c.twain2) app.SupportedGroups |= DF_APP2;
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  EXPECT_EQ((app.SupportedGroups & DF_DSM2) != 0, c.twain2) << "DF_DSM2 answers DF_APP2";
  // The record within a larger block, so that a write past Size shows.
  unsigned char block[sizeof(TDCEntryPoint) + 8];
  std::memset(block, 0xA5, sizeof(block));
  // Only Size is set; the rest keeps the 0xA5 pattern, so any byte the manager writes can be told
  // apart.
  std::memcpy(block, &c.size, sizeof(c.size));
  EXPECT_EQ(Call(app, nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, block), c.rc);
  if (c.rc != TWRC_SUCCESS) {
    EXPECT_EQ(Status(app), c.condition);
    // A refusal must leave everything after Size as it was, including the part of the record
    // beyond a Size that is too small.
    for (std::size_t i = sizeof(c.size); i < sizeof(block); ++i) ASSERT_EQ(block[i], 0xA5) << "byte " << i;
    return;
  }
  // On success the record itself is filled, but the eight bytes behind it must keep the pattern.
  for (std::size_t i = sizeof(TDCEntryPoint); i < sizeof(block); ++i) ASSERT_EQ(block[i], 0xA5) << "byte " << i;
  TDCEntryPoint entry{};
  std::memcpy(&entry, block, sizeof(entry));
  EXPECT_EQ(Field(entry.Size), sizeof(TDCEntryPoint));
  EXPECT_EQ(Field(entry.DSM_Entry), FEntry) << "the library's export";
  // The memory functions hand out Win32 global blocks.
  const std::size_t before = Pictavo::Win32::LiveGlobalBlocks();
  const TW_HANDLE handle = entry.DSM_MemAllocate(32);
  ASSERT_GE(handle, 32u);
  auto* bytes = static_cast<unsigned char*>(entry.DSM_MemLock(handle));
  ASSERT_NE(bytes, nullptr);
  // Byte 31 is the last of the 32 requested, so this checks that the block is zeroed to its end.
  EXPECT_EQ(bytes[31], 0);
  entry.DSM_MemUnlock(handle);
  entry.DSM_MemFree(handle);
  EXPECT_EQ(Pictavo::Win32::LiveGlobalBlocks(), before);
  // The entry point given works as the application's.
  TDCIdentity source = SourceNamed(kTestSourceName);
  // Opened without OpenSource, so TearDown does not know of this source and the test must close it
  // itself.
  ASSERT_EQ(entry.DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
  EXPECT_EQ(entry.DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
}

// RecordTooSmall gives 8 bytes, the Size field and four more, which cannot hold the function
// pointers. The names become part of the test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Applications, DsmEntryPointTest,
    ::testing::Values(EntryPointCase{"Twain2", true, sizeof(TDCEntryPoint), TWRC_SUCCESS, TWCC_SUCCESS},
                      EntryPointCase{"Twain1", false, sizeof(TDCEntryPoint), TWRC_FAILURE, TWCC_BADPROTOCOL},
                      EntryPointCase{"RecordTooSmall", true, sizeof(TW_UINT32) + 4, TWRC_FAILURE, TWCC_BADVALUE},
                      EntryPointCase{"SizeNotSet", true, 0, TWRC_FAILURE, TWCC_BADVALUE}),
    [](const auto& info) { return std::string(info.param.name); });

// The application declares DF_APP2 and the record has its full Size, so the missing MSG_OPENDSM is
// the only reason left for the refusal.
TEST_F(DsmEntryPointTest, IsRefusedBeforeTheManagerIsOpen) {
  TDCIdentity app = MakeApplication("App");
  app.SupportedGroups |= DF_APP2;
  TDCEntryPoint entry{sizeof(TDCEntryPoint), nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(Call(app, nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &entry), TWRC_FAILURE);
  EXPECT_EQ(Status(app), TWCC_SEQERROR);
  // The pointer was null before the call, so this shows that a refused request hands out no entry
  // point.
  EXPECT_EQ(Field(entry.DSM_Entry), nullptr);
}

}  // namespace
}  // namespace Pictavo::Test
