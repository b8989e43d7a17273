// TWAIN's records at the standard's layout on the width this program was built for: packed to
// 2 bytes, every handle, memory reference and TW_UINTPTR as wide as a pointer. The expected
// offsets are worked out by hand from the standard's field lists (32-bit Windows is the
// published layout; 64 bits widens each pointer-sized field from 4 to 8 bytes and moves what
// follows it), not taken from the declarations under test.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "protocol/twain_records.h"

namespace Pictavo::Test {
namespace {

struct FieldAt {
  std::string record;
  std::string field;  // "" for the record's size
  std::size_t actual;
  std::size_t on32;
  std::size_t on64;
};

#define PICTAVO_FIELD(Record, Field, on32, on64) FieldAt{#Record, #Field, offsetof(Record, Field), on32, on64}
#define PICTAVO_SIZE(Record, on32, on64) FieldAt{#Record, "", sizeof(Record), on32, on64}

std::vector<FieldAt> Layouts() {
  return {
      // Records with a pointer-sized field: they differ between the widths.
      PICTAVO_FIELD(TTWCapability, hContainer, 4, 4),
      PICTAVO_SIZE(TTWCapability, 8, 12),
      PICTAVO_FIELD(TDCUserInterface, ModalUI, 2, 2),
      PICTAVO_FIELD(TDCUserInterface, hParent, 4, 4),
      PICTAVO_SIZE(TDCUserInterface, 8, 12),
      PICTAVO_FIELD(TDCEvent, TWMessage, 4, 8),
      PICTAVO_SIZE(TDCEvent, 6, 10),
      PICTAVO_FIELD(TTWCallback, RefCon, 4, 8),
      PICTAVO_FIELD(TTWCallback, Message, 8, 12),
      PICTAVO_SIZE(TTWCallback, 10, 14),
      PICTAVO_FIELD(TTWCallback2, RefCon, 4, 8),
      PICTAVO_FIELD(TTWCallback2, Message, 8, 16),
      PICTAVO_SIZE(TTWCallback2, 10, 18),
      PICTAVO_FIELD(TDCEntryPoint, DSM_Entry, 4, 4),
      PICTAVO_FIELD(TDCEntryPoint, DSM_MemAllocate, 8, 12),
      PICTAVO_FIELD(TDCEntryPoint, DSM_MemFree, 12, 20),
      PICTAVO_FIELD(TDCEntryPoint, DSM_MemLock, 16, 28),
      PICTAVO_FIELD(TDCEntryPoint, DSM_MemUnlock, 20, 36),
      PICTAVO_SIZE(TDCEntryPoint, 24, 44),
      // Records without one: the same on every width.
      PICTAVO_FIELD(TDCIdentity, Version, 4, 4),
      PICTAVO_FIELD(TDCIdentity, ProtocolMajor, 46, 46),
      PICTAVO_FIELD(TDCIdentity, SupportedGroups, 50, 50),
      PICTAVO_FIELD(TDCIdentity, ProductName, 122, 122),
      PICTAVO_SIZE(TDCIdentity, 156, 156),
      PICTAVO_FIELD(TDCPendingXfers, EOJ, 2, 2),
      PICTAVO_SIZE(TDCPendingXfers, 6, 6),
      PICTAVO_FIELD(TTWOneValue, Item, 2, 2),
      PICTAVO_FIELD(TTWEnumeration, ItemList, 14, 14),
      PICTAVO_FIELD(TTWRange, CurrentValue, 18, 18),
      PICTAVO_FIELD(TTWArray, ItemList, 6, 6),
      PICTAVO_FIELD(TDCImageInfo, Compression, 40, 40),
      PICTAVO_SIZE(TDCImageInfo, 42, 42),
      PICTAVO_FIELD(TDCImageLayout, FrameNumber, 24, 24),
      PICTAVO_SIZE(TDCImageLayout, 28, 28),
      PICTAVO_SIZE(TDCStatus, 4, 4),
  };
}

TEST(RecordLayout, EveryRecordHasTheStandardsLayoutOnThisWidth) {
  ASSERT_TRUE(sizeof(void*) == 4 || sizeof(void*) == 8);
  const bool wide = sizeof(void*) == 8;
  for (const FieldAt& at : Layouts()) {
    const std::string what = at.record + (at.field.empty() ? " size" : "." + at.field);
    EXPECT_EQ(at.actual, wide ? at.on64 : at.on32) << what;
  }
}

TEST(RecordLayout, HandlesAndMemoryReferencesAreAsWideAsAPointer) {
  EXPECT_EQ(sizeof(TW_HANDLE), sizeof(void*));
  EXPECT_EQ(sizeof(TW_MEMREF), sizeof(void*));
  EXPECT_EQ(sizeof(TW_UINTPTR), sizeof(void*));
  EXPECT_EQ(sizeof(THandle), sizeof(void*));
}

}  // namespace
}  // namespace Pictavo::Test
