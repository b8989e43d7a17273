// Writing capability containers: the bytes at TWAIN's offsets, the sizes, what the reader takes
// back out, and the values that have no container.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/win32_hooks.h"
#include "protocol/capability_container.h"
#include "protocol/global_memory.h"

namespace Pictavo::Test {
namespace {

using ::testing::ElementsAreArray;

// Sets only the two fields that all containers share. The builders below add the fields their
// container uses and leave the others at their defaults.
TCapabilityValues Values(TW_UINT16 conType, TW_UINT16 itemType) {
  TCapabilityValues values;
  values.FConType = conType;
  values.FItemType = itemType;
  return values;
}

struct WrittenCase {
  std::string name;
  TCapabilityValues values;
  std::vector<std::uint8_t> bytes;  // the whole container, little-endian, packed to 2 bytes
  std::optional<TW_UINT32> current;  // what the reader takes back out
};

// FCurrent and FDefault hold values, while the container stores positions in the list: 7 is the
// third item and becomes index 2, 0x0102 is the second and becomes index 1. The two unlike bytes
// of 0x0102 also show the byte order, written as 02 01.
TCapabilityValues Enumeration() {
  TCapabilityValues values = Values(TWON_ENUMERATION, TWTY_UINT16);
  values.FItems = {5, 0x0102, 7};
  values.FCurrent = 7;
  values.FDefault = 0x0102;
  return values;
}

// Index 0 is also what the reader follows, so it returns the first item, 5, and not the 99 that
// was set.
TCapabilityValues EnumerationWithoutItsValues() {
  TCapabilityValues values = Enumeration();
  values.FCurrent = 99;  // in no list: index 0
  values.FDefault = 98;
  return values;
}

// Items of one byte show that they are packed without padding: 2 bytes of type, 4 of count and 3
// of items make 9.
TCapabilityValues ByteArray() {
  TCapabilityValues values = Values(TWON_ARRAY, TWTY_UINT8);
  values.FItems = {1, 2, 3};
  return values;
}

// The values are FIX32 bit patterns with the whole part in the low half. 0x000004B0 is 1200, and
// 0x800000C8 is 200 plus 0x8000/65536, that is 200.5, so a lost upper half would show.
TCapabilityValues Range() {
  TCapabilityValues values = Values(TWON_RANGE, TWTY_FIX32);
  values.FMinValue = 0x00000032;
  values.FMaxValue = 0x000004B0;
  values.FStepSize = 0x00000001;
  values.FDefault = 0x00000064;
  values.FCurrent = 0x800000C8;
  return values;
}

TCapabilityValues OneValue(TW_UINT16 itemType, TW_UINT32 item) {
  TCapabilityValues values = Values(TWON_ONEVALUE, itemType);
  values.FCurrent = item;
  return values;
}

class WrittenContainerTest : public ::testing::TestWithParam<WrittenCase> {};

// Each case goes both ways: the written bytes are compared with the table, then the same block is
// read back.
TEST_P(WrittenContainerTest, LaysTheValuesOutAtTwainsOffsets) {
  const WrittenCase& c = GetParam();
  ASSERT_EQ(CapabilityContainerSize(c.values), c.bytes.size());
  // The block is deliberately longer than the container. The filler must survive the writing, and
  // the reader below must cope with the extra bytes at the end.
  std::vector<std::uint8_t> block(c.bytes.size() + 3, 0xEE);  // room to spare, which stays untouched
  ASSERT_TRUE(WriteCapabilityContainer(c.values, block));
  std::vector<std::uint8_t> expected = c.bytes;
  expected.insert(expected.end(), 3, 0xEE);
  EXPECT_THAT(block, ElementsAreArray(expected));
  const TCapabilityReading reading = ReadCapabilityContainer(c.values.FConType, block);
  EXPECT_EQ(reading.ItemType, c.values.FItemType);
  // An array has no current value, so its case expects nullopt.
  EXPECT_EQ(reading.Current, c.current);
}

// The enumerations show how a size comes about: 2 bytes of type, 4 of count and two indexes of 4
// make 14, and three 16-bit items bring it to 20.
INSTANTIATE_TEST_SUITE_P(
    Containers, WrittenContainerTest,
    ::testing::Values(
        WrittenCase{"Enumeration", Enumeration(),
                    {0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                     0x05, 0x00, 0x02, 0x01, 0x07, 0x00},
                    7},
        WrittenCase{"EnumerationIndexesValuesNotInItsList", EnumerationWithoutItsValues(),
                    {0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x05, 0x00, 0x02, 0x01, 0x07, 0x00},
                    5},
        WrittenCase{"ArrayOfBytes", ByteArray(), {0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03}, std::nullopt},
        WrittenCase{"Range", Range(),
                    {0x07, 0x00, 0x32, 0x00, 0x00, 0x00, 0xB0, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                     0x64, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x80},
                    0x800000C8},
        WrittenCase{"OneValue", OneValue(TWTY_BOOL, 1), {0x06, 0x00, 0x01, 0x00, 0x00, 0x00}, 1},
        // The Item of a one-value is 32 bits wide whatever its type: all of it is written.
        WrittenCase{"OneValueOfAnyItemType", OneValue(TWTY_STR32, 0xA1B2C3D4),
                    {0x09, 0x00, 0xD4, 0xC3, 0xB2, 0xA1}, 0xA1B2C3D4}),
    [](const ::testing::TestParamInfo<WrittenCase>& info) { return info.param.name; });

// Two cases fail by their item type, strings and frames, and one by a container type that is not
// known. All three functions must agree: size 0, nothing written, and a null handle.
TEST(CapabilityContainerWriteTest, ValuesWithoutAContainerAreNotWritten) {
  TCapabilityValues strings = Values(TWON_ENUMERATION, TWTY_STR32);
  strings.FItems = {1};
  TCapabilityValues frames = Values(TWON_ARRAY, TWTY_FRAME);
  frames.FItems = {1};
  const TCapabilityValues unknown = Values(0x0042, TWTY_UINT16);
  for (const TCapabilityValues& values : {strings, frames, unknown}) {
    EXPECT_EQ(CapabilityContainerSize(values), 0u);
    // 64 bytes would hold one such string or frame with its header, so the refusal cannot come
    // from a lack of room.
    std::vector<std::uint8_t> block(64, 0xEE);
    EXPECT_FALSE(WriteCapabilityContainer(values, block));
    EXPECT_EQ(block, std::vector<std::uint8_t>(64, 0xEE));
    EXPECT_EQ(BuildCapabilityContainer(values), HGLOBAL{});
  }
}

TEST(CapabilityContainerWriteTest, ABlockTooSmallIsLeftAlone) {
  // One byte short: 19 for an enumeration that needs 20. The size has to be checked before the
  // first write, or the filler would already be damaged.
  std::vector<std::uint8_t> block(CapabilityContainerSize(Enumeration()) - 1, 0xEE);
  EXPECT_FALSE(WriteCapabilityContainer(Enumeration(), block));
  EXPECT_EQ(block, std::vector<std::uint8_t>(block.size(), 0xEE));
}

TEST(CapabilityContainerWriteTest, BuildsABlockOfTheContainersSizeForTheCaller) {
  const std::size_t blocksBefore = Win32::LiveGlobalBlocks();
  {
    // The caller owns the built handle and gives it to TGlobalBlock. The inner scope ends the lock
    // first and then the block, so the count after it shows that nothing is left allocated.
    const TGlobalBlock block(BuildCapabilityContainer(Range()));
    ASSERT_TRUE(block);
    const TGlobalLock lock(block.Handle());
    ASSERT_TRUE(lock);
    // A range is 2 bytes of type and five values of 4, so 22 bytes.
    EXPECT_EQ(lock.Bytes().size(), sizeof(TTWRange));
    EXPECT_EQ(ReadCapabilityContainer(TWON_RANGE, lock.Bytes()).Current, 0x800000C8u);
  }
  EXPECT_EQ(Win32::LiveGlobalBlocks(), blocksBefore);
}

TEST(CapabilityContainerWriteTest, NoMemoryGivesNoBlockAndLeavesNoneBehind) {
  const std::size_t blocksBefore = Win32::LiveGlobalBlocks();
  // The same range is built successfully in the test above, so the null handle here comes from the
  // failed allocation.
  Win32::FailNextGlobalAllocs(1);
  EXPECT_EQ(BuildCapabilityContainer(Range()), HGLOBAL{});
  EXPECT_EQ(Win32::LiveGlobalBlocks(), blocksBefore);
}

}  // namespace
}  // namespace Pictavo::Test
