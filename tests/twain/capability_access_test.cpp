// Reading and setting single capabilities: containers of every kind, their bounds, their
// release, and the opening and closing around a query.
#include <cstring>

#include "platform/framework/forms.h"
#include "tests/twain/engine_fixture.h"

namespace Pictavo::Test {
namespace {

// The fake hands back whatever container a test stores under this code, so one capability serves
// for all item types.
constexpr TW_UINT16 kCap = ICAP_BRIGHTNESS;
// A value that no case expects, so that a write on a failed read shows up.
constexpr std::int32_t kUntouched = 12345;

// Keeps the low byte of each int, which lets the cases list raw bytes without casts.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// An enumeration header: item type, NumItems, CurrentIndex, DefaultIndex, then `items` bytes.
std::vector<std::uint8_t> EnumerationBytes(TW_UINT16 itemType, TW_UINT32 numItems, TW_UINT32 current,
                                           std::vector<std::uint8_t> items) {
  // The type takes two bytes and the three fields four each, so the items start at byte 14. Item 3
  // of a UINT16 list is therefore at 14 + 3 * 2 = 20, and item 3 of a FIX32 list at 14 + 3 * 4 =
  // 26.
  std::vector<std::uint8_t> bytes = Bytes({itemType & 0xFF, itemType >> 8});
  for (TW_UINT32 field : {numItems, current, TW_UINT32{0}}) {
    // Lowest byte first: a count of 4 becomes 4, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
  }
  bytes.insert(bytes.end(), items.begin(), items.end());
  return bytes;
}

// Gives each test one installed source, "Flatbed", that knows no capability until the test stores
// one, and checks for leaks after each test.
class CapabilityAccessTest : public EngineTest {
 protected:
  void SetUp() override {
    fake.AddSource("Flatbed");
    // Counted after the source is added, so that blocks which belong to the setup are not taken
    // for leaks.
    blocksBefore = Win32::LiveGlobalBlocks();
  }
  void TearDown() override {
    // Every container handed out has been freed, and nothing else was left allocated.
    EXPECT_EQ(fake.LiveHandedOutContainers(), 0u);
    // This also covers the cases where reading fails: a container that cannot be understood must
    // still be freed.
    EXPECT_EQ(Win32::LiveGlobalBlocks(), blocksBefore);
  }
  FakeSource& Source() { return fake.Source("Flatbed"); }

  std::size_t blocksBefore = 0;
};

// ---- GetCapaInteger ----------------------------------------------------------------------

struct IntegerCase {
  // Becomes the last part of the test's name, so it must be unique in its table and made of
  // letters, digits or underscores.
  const char* name;
  FakeContainer container;
  // Items narrower than 32 bits are widened with zeros even when their type is signed, so the
  // INT16 item 0xFFFF gives 65535 and not -1. A 32-bit item keeps its bits: 0xFFFFFFFE gives -2.
  std::optional<std::int32_t> value;  // empty: False and the value untouched
};

// The cut blocks end just inside the item wanted. An array's items start at byte 6, so 8 bytes
// hold half of its first UINT32. In the enumeration, item 2 ends at 14 + 12 = 26 and the block at
// 25. A range's current value ends at 22, the block at 21. Two enumerations separate the two
// bounds: index 2 of 2 lies inside the block, so only NumItems rules it out, while index
// 0xFFFFFFF0 is below its NumItems of 0xFFFFFFFF, so only the block's size does.
const IntegerCase kIntegerCases[] = {
    {"OneValueItem", FakeContainer::OneValue(TWTY_UINT16, 7), 7},
    {"OneValueAll32Bits", FakeContainer::OneValue(TWTY_INT32, 0xFFFFFFFEu), -2},
    {"OneValueFix32Raw", FakeContainer::OneValue(TWTY_FIX32, Fix32(72.5)), static_cast<std::int32_t>(Fix32(72.5))},
    {"EnumerationUint16Index3FromBytes20And21",
     FakeContainer::Raw(TWON_ENUMERATION,
                        EnumerationBytes(TWTY_UINT16, 4, 3, Bytes({1, 0, 2, 0, 3, 0, 0x34, 0x12}))),
     0x1234},
    {"EnumerationFix32Index3FromBytes26To29",
     FakeContainer::Raw(TWON_ENUMERATION, EnumerationBytes(TWTY_FIX32, 4, 3,
                                                           Bytes({1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0x78, 0x56,
                                                                  0x34, 0x12}))),
     0x12345678},
    {"EnumerationInt16IsZeroExtended", FakeContainer::Enumeration(TWTY_INT16, {5, 0xFFFF}, 1), 65535},
    {"EnumerationUint8", FakeContainer::Enumeration(TWTY_UINT8, {9, 200, 3}, 1), 200},
    {"EnumerationBoolItem", FakeContainer::Enumeration(TWTY_BOOL, {0, 1}, 1), 1},
    {"EnumerationUint32", FakeContainer::Enumeration(TWTY_UINT32, {1, 0x80000000u}, 1),
     static_cast<std::int32_t>(0x80000000u)},
    {"RangeCurrentNotDefault", FakeContainer::Range(TWTY_INT32, 0, 100, 1, 50, 75), 75},
    // Sources that answer with an array of the values in force: the first one counts.
    {"ArrayGivesItsFirstItem", FakeContainer::Array(TWTY_UINT16, {7, 2, 3}), 7},
    {"ArrayOfInt16IsZeroExtended", FakeContainer::Array(TWTY_INT16, {0xFFFF}), 65535},
    {"ArrayEmpty", FakeContainer::Array(TWTY_UINT16, {}), std::nullopt},
    {"ArrayCutShort", FakeContainer::Array(TWTY_UINT32, {5}).TruncatedTo(8), std::nullopt},
    {"ArrayOfStrings", FakeContainer::Raw(TWON_ARRAY, Bytes({TWTY_STR32, 0, 1, 0, 0, 0, 'a', 0})), std::nullopt},
    {"UnknownContainer", FakeContainer::Raw(7, Bytes({4, 0, 1, 0, 0, 0})), std::nullopt},
    {"EnumerationIndexAtNumItems", FakeContainer::Enumeration(TWTY_UINT16, {1, 2}, 2), std::nullopt},
    {"EnumerationIndexAtNumItemsInsideTheBlock",
     FakeContainer::Raw(TWON_ENUMERATION, EnumerationBytes(TWTY_UINT16, 2, 2, Bytes({1, 0, 2, 0, 3, 0}))),
     std::nullopt},
    {"EnumerationHugeIndex",
     FakeContainer::Raw(TWON_ENUMERATION, EnumerationBytes(TWTY_UINT16, 0xFFFFFFFFu, 0xFFFFFFF0u, Bytes({1, 0}))),
     std::nullopt},
    {"EnumerationOfStrings", FakeContainer::Enumeration(TWTY_STR32, {1, 2}, 0), std::nullopt},
    {"EnumerationOfFrames", FakeContainer::Enumeration(TWTY_FRAME, {1, 2}, 0), std::nullopt},
    {"EnumerationListCutShort", FakeContainer::Enumeration(TWTY_UINT32, {1, 2, 3}, 2).TruncatedTo(14 + 8 + 3),
     std::nullopt},
    {"EnumerationHeaderCutShort", FakeContainer::Enumeration(TWTY_UINT16, {1}, 0).TruncatedTo(9), std::nullopt},
    {"OneValueCutShort", FakeContainer::OneValue(TWTY_UINT16, 7).TruncatedTo(5), std::nullopt},
    {"RangeCutShort", FakeContainer::Range(TWTY_INT32, 0, 9, 1, 5, 6).TruncatedTo(21), std::nullopt},
    {"EmptyBlock", FakeContainer::Raw(TWON_ONEVALUE, {}), std::nullopt},
    {"NilHandle", FakeContainer::NilHandle(TWON_ONEVALUE), std::nullopt},
    {"UnlockableHandle", FakeContainer::UnlockableHandle(TWON_ONEVALUE), std::nullopt},
};

// Each case is a test of its own, with its own fake source and its own leak check.
class GetCapaIntegerContainers : public CapabilityAccessTest, public ::testing::WithParamInterface<IntegerCase> {};

// A container that gives no value must return False, leave the caller's variable alone and show no
// box.
TEST_P(GetCapaIntegerContainers, ReadsTheCurrentValueWithinTheBlock) {
  Source().Capability(kCap, GetParam().container);
  std::int32_t value = kUntouched;
  EXPECT_EQ(engine->GetCapaInteger(kCap, value), GetParam().value.has_value());
  EXPECT_EQ(value, GetParam().value.value_or(kUntouched));
  boxes.ExpectNone();
}

// Names the tests after their cases instead of numbering them, so a failure points at its row in
// the table.
INSTANTIATE_TEST_SUITE_P(Containers, GetCapaIntegerContainers, ::testing::ValuesIn(kIntegerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- GetCapaBoolean ----------------------------------------------------------------------

struct BooleanCase {
  const char* name;
  FakeContainer container;
  // A container that cannot be read gives pctbNotSupported, which keeps it apart from a source
  // that answers False.
  TPctBoolean expected;
};

// Any nonzero item counts as True, and all 32 bits of it: 0x10000 would be False if only the low
// half were read. The two ranges have opposite default and current values, 0 and 1 against 1 and
// 0, so reading the default by mistake fails both. The block cut to 4 bytes holds the type and
// only half of the item.
const BooleanCase kBooleanCases[] = {
    {"OneValueBoolTrue", FakeContainer::OneValue(TWTY_BOOL, 1), pctbTrue},
    {"OneValueBoolFalse", FakeContainer::OneValue(TWTY_BOOL, 0), pctbFalse},
    {"OneValueBoolHighBitsCount", FakeContainer::OneValue(TWTY_BOOL, 0x10000), pctbTrue},
    // Sources answer Boolean capabilities in other containers and types too.
    {"OneValueOfAnotherType", FakeContainer::OneValue(TWTY_UINT16, 1), pctbTrue},
    {"OneValueOfAnotherTypeZero", FakeContainer::OneValue(TWTY_INT32, 0), pctbFalse},
    {"EnumerationNonZero", FakeContainer::Enumeration(TWTY_UINT16, {0, 5}, 1), pctbTrue},
    {"EnumerationZero", FakeContainer::Enumeration(TWTY_BOOL, {0, 1}, 0), pctbFalse},
    {"EnumerationIndexOutOfRange", FakeContainer::Enumeration(TWTY_BOOL, {0, 1}, 7), pctbNotSupported},
    {"Range", FakeContainer::Range(TWTY_BOOL, 0, 1, 1, 0, 1), pctbTrue},
    {"RangeCurrentZero", FakeContainer::Range(TWTY_UINT16, 0, 1, 1, 1, 0), pctbFalse},
    {"Array", FakeContainer::Array(TWTY_BOOL, {1}), pctbTrue},
    {"ArrayEmpty", FakeContainer::Array(TWTY_BOOL, {}), pctbNotSupported},
    {"OneValueCutShort", FakeContainer::OneValue(TWTY_BOOL, 1).TruncatedTo(4), pctbNotSupported},
    {"NilHandle", FakeContainer::NilHandle(TWON_ONEVALUE), pctbNotSupported},
};

class GetCapaBooleanContainers : public CapabilityAccessTest, public ::testing::WithParamInterface<BooleanCase> {};

TEST_P(GetCapaBooleanContainers, ReadsOnlyBooleanForms) {
  Source().Capability(kCap, GetParam().container);
  EXPECT_EQ(engine->GetCapaBoolean(kCap), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Containers, GetCapaBooleanContainers, ::testing::ValuesIn(kBooleanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The query around the container ---------------------------------------------------------

TEST_F(CapabilityAccessTest, ARefusedQueryIsSilent) {
  std::int32_t value = kUntouched;
  EXPECT_FALSE(engine->GetCapaInteger(kCap, value));  // the source does not know the capability
  EXPECT_EQ(value, kUntouched);
  // With no separate success flag, the Boolean reader reports the refusal as its third answer.
  EXPECT_EQ(engine->GetCapaBoolean(kCap), pctbNotSupported);
  boxes.ExpectNone();
}

// Nothing is open at the start, so the query has to open the manager, look for a source and open
// it, then undo this in reverse order.
TEST_F(CapabilityAccessTest, AQueryInStateTwoOpensAndClosesEverything) {
  Source().Capability(kCap, FakeContainer::OneValue(TWTY_UINT16, 3));
  std::int32_t value = 0;
  EXPECT_TRUE(engine->GetCapaInteger(kCap, value));
  // The list must match exactly and in order. The query itself is the fifth entry, which is index
  // 4 in the log.
  EXPECT_THAT(fake.Texts(),
              ElementsAre("CONTROL/PARENT/OPENDSM - parent=4711", "CONTROL/IDENTITY/GETFIRST -",
                          "CONTROL/IDENTITY/GETNEXT -", "CONTROL/IDENTITY/OPENDS - \"\"",
                          "CONTROL/CAPABILITY/GET S ICAP_BRIGHTNESS", "CONTROL/IDENTITY/CLOSEDS - \"Flatbed\"",
                          "CONTROL/PARENT/CLOSEDSM - parent=4711"));
  // The query form: any container type, no container.
  EXPECT_EQ(fake.Log()[4].ConType, TWON_DONTCARE16);
  EXPECT_EQ(fake.TwainState(), 2);
}

TEST_F(CapabilityAccessTest, AQueryLeavesEachStateAsItFoundIt) {
  Source().Capability(kCap, FakeContainer::OneValue(TWTY_BOOL, 1));
  // State 3 has the manager open but no source, so the query opens one and closes it again. In
  // states 4 and 5 the source is already open and must stay so.
  for (int state : {3, 4, 5}) {
    engine->DCTerminate();
    ReachState(state);
    EXPECT_EQ(engine->GetCapaBoolean(kCap), pctbTrue);
    EXPECT_EQ(fake.TwainState(), state);
    // The counts cover just what the query sent, not the calls ReachState needed: in state 4 a
    // source has been opened, yet OPENDS must count 0.
    EXPECT_EQ(fake.Count(DG_CONTROL, DAT_CAPABILITY, MSG_GET), 1);
    EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS), state == 3 ? 1 : 0);
  }
  engine->DCTerminate();
}

TEST_F(CapabilityAccessTest, AQueryOfAnOpenSourceKeepsItsIdentity) {
  fake.AddSource("Camera").Capability(kCap, FakeContainer::OneValue(TWTY_UINT16, 2));
  std::strcpy(engine->FSourceName, "Camera");
  ReachState(4);
  // The name changes while "Camera" is open. The query must still go to the open source; "Flatbed"
  // does not know the capability, so asking it would return False.
  std::strcpy(engine->FSourceName, "Flatbed");
  std::int32_t value = 0;
  EXPECT_TRUE(engine->GetCapaInteger(kCap, value));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(fake.Log().back().DestName, "Camera");
  engine->DCTerminate();
}

// Uses no fixture, because the fixture's SetUp installs a source. The engine is declared last and
// so destroyed first, while the fake and the box recorder still exist.
TEST(CapabilityQuery, WithoutSourceReturnsAtOnce) {
  FakeDsm fake;  // no source installed
  BoxRecorder boxes;
  auto engine = MakeEngine();
  std::int32_t value = kUntouched;
  EXPECT_FALSE(engine->GetCapaInteger(kCap, value));
  EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_CAPABILITY, MSG_GET), 0);
  // The manager was opened to look for a source, so it must be closed again although no query was
  // sent.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM), 1);  // DoOpenDS closed what it opened
  EXPECT_EQ(fake.TwainState(), 2);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Sorry, no TWAIN SOURCE found in the TWAIN directory"));
}

// ---- SetCapaOneValue ---------------------------------------------------------------------

TEST_F(CapabilityAccessTest, SetSendsAOneValueAndFreesItsBlock) {
  // The setter does not open a source itself, so the test has to reach state 4 first.
  ReachState(4);
  EXPECT_TRUE(engine->SetCapaOneValue(ICAP_UNITS, TWTY_UINT16, 1));
  EXPECT_TRUE(engine->SetCapaOneValue(ICAP_CONTRAST, 0x10000 | TWTY_INT32, -3));  // low 16 bits are the type
  EXPECT_THAT(fake.SourceTexts(), ElementsAre("CONTROL/CAPABILITY/SET S ICAP_UNITS=1 (UINT16)",
                                              "CONTROL/CAPABILITY/SET S ICAP_CONTRAST=-3 (INT32)"));
  EXPECT_EQ(fake.Log()[0].ConType, TWON_ONEVALUE);
  boxes.ExpectNone();
  engine->DCTerminate();
}

// The return code makes the call fail, and the condition code selects the text. The second case
// shows that TWRC_CHECKSTATUS counts as a refusal even when the condition is success.
struct SetRefusal {
  TW_UINT16 answer;
  TW_UINT16 condition;
  const char* text;
};

class SetCapaOneValueRefusals : public CapabilityAccessTest, public ::testing::WithParamInterface<SetRefusal> {};

TEST_P(SetCapaOneValueRefusals, AreExplainedAfterTheBlockIsFreed) {
  ReachState(4);
  fake.On(DG_CONTROL, DAT_CAPABILITY, MSG_SET).Return(GetParam().answer).Condition(GetParam().condition);
  std::size_t blocksAtBox = 0;
  // Counts the blocks at the moment the box appears. The check in TearDown sees only the final
  // state and would miss a block held for as long as the box is open.
  boxes.OnShow = [&](const RecordedBox&) { blocksAtBox = Win32::LiveGlobalBlocks(); };
  EXPECT_FALSE(engine->SetCapaOneValue(ICAP_UNITS, TWTY_UINT16, 1));
  EXPECT_THAT(boxes.Texts(), ElementsAre(GetParam().text));
  EXPECT_EQ(blocksAtBox, blocksBefore);
  engine->DCTerminate();
}

INSTANTIATE_TEST_SUITE_P(Codes, SetCapaOneValueRefusals,
                         ::testing::Values(SetRefusal{TWRC_FAILURE, TWCC_BADVALUE, "Sorry, bad value"},
                                           SetRefusal{TWRC_CHECKSTATUS, TWCC_SUCCESS,
                                                      "Sorry, detailed error status returns success"}));

TEST_F(CapabilityAccessTest, SetWithoutMemoryForItsBlockSendsNothing) {
  ReachState(4);
  // Reaching state 4 may have left entries in the log, so the size is compared with this one and
  // not with zero.
  const std::size_t sentBefore = fake.Log().size();
  Win32::FailNextGlobalAllocs(1);
  EXPECT_FALSE(engine->SetCapaOneValue(ICAP_UNITS, TWTY_UINT16, 1));
  // Disarms the failure in case the setter never allocated; otherwise it would hit a later
  // allocation, such as one in DCTerminate.
  Win32::FailNextGlobalAllocs(0);
  EXPECT_EQ(fake.Log().size(), sentBefore);
  EXPECT_EQ(Win32::LiveGlobalBlocks(), blocksBefore);
  boxes.ExpectNone();
  engine->DCTerminate();
}

// In state 2 a query would open the source, but the setter sends its call as things stand, and the
// refusal is explained in one box.
TEST_F(CapabilityAccessTest, SetWithoutOpenSourceIsRefusedByTheManager) {
  EXPECT_FALSE(engine->SetCapaOneValue(ICAP_UNITS, TWTY_UINT16, 1));
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS), 0);  // the setter opens nothing
  EXPECT_EQ(boxes.Count(), 1u);
}

struct PixelFlavorCase {
  std::int32_t value;
  TW_UINT16 answer;
  // The boxes expected, in the order they are shown.
  std::vector<std::string> texts;
};

class PixelFlavorBox : public CapabilityAccessTest, public ::testing::WithParamInterface<PixelFlavorCase> {};

TEST_P(PixelFlavorBox, ComesWithEverySetAndBeforeTheExplanation) {
  ReachState(4);
  // The condition is set for the successful cases too, where it must not be asked for or shown:
  // they expect the flavor box alone.
  fake.On(DG_CONTROL, DAT_CAPABILITY, MSG_SET).Return(GetParam().answer).Condition(TWCC_BUMMER);
  EXPECT_EQ(engine->SetCapaOneValue(ICAP_PIXELFLAVOR, TWTY_UINT16, GetParam().value),
            GetParam().answer == TWRC_SUCCESS);
  EXPECT_EQ(boxes.Texts(), GetParam().texts);
  EXPECT_EQ(boxes.Boxes()[0].Caption, Application->Title());  // a plain ShowMessage box
  engine->DCTerminate();
}

// The number after BAD! is the return code: 1 for TWRC_FAILURE, 2 for TWRC_CHECKSTATUS. The value
// comes before it and keeps its sign, as in "pixel flavor -7 BAD! 2".
INSTANTIATE_TEST_SUITE_P(
    Answers, PixelFlavorBox,
    ::testing::Values(PixelFlavorCase{1, TWRC_SUCCESS, {"pixel flavor 1 OK!"}},
                      PixelFlavorCase{1, TWRC_FAILURE, {"pixel flavor 1 BAD! 1", "Bummer, there is a TWAIN error"}},
                      PixelFlavorCase{-7, TWRC_CHECKSTATUS,
                                      {"pixel flavor -7 BAD! 2", "Bummer, there is a TWAIN error"}},
                      PixelFlavorCase{0, TWRC_SUCCESS, {"pixel flavor 0 OK!"}}));

}  // namespace
}  // namespace Pictavo::Test
