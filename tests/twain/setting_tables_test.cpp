// The correspondence between setting members and TWAIN values, in both directions, with the
// member names and the members the component refuses.
#include <gtest/gtest.h>

#include <set>

#include "protocol/setting_tables.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;

// Every member of every enumeration: name, and what it sends (nullopt: nothing).
template <class Enum>
struct MemberCase {
  Enum member;
  const char* name;
  // An empty optional and 0 are different answers here: ptDefault sends nothing, while ptBW sends
  // the value 0.
  std::optional<TW_UINT32> sent;
};

// Compares a whole table with a hand-written list, so the list must name the members from ordinal
// 0 upwards without a gap. A member added to an enumeration needs its case at the same position
// here.
template <class Enum>
void CheckMembers(const TSettingTable<Enum>& table, std::initializer_list<MemberCase<Enum>> cases) {
  // A wrong count ends the check at once, because the probe behind the loop takes the list's
  // length as the first ordinal without a member.
  ASSERT_EQ(table.Names.size(), cases.size()) << "every member has a case";
  int ordinal = 0;
  for (const MemberCase<Enum>& c : cases) {
    // All members share the same check lines, so a failure has to carry the member's name to be
    // traceable.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(c.member), ordinal++) << "cases in ordinal order";
    EXPECT_EQ(table.Name(c.member), c.name);
    EXPECT_EQ(table.ToTwain(c.member), c.sent);
  }
  // One step past the last member must give an empty name. With the seven pixel types that is
  // ordinal 7.
  EXPECT_EQ(table.Name(static_cast<Enum>(cases.size())), "");
}

// The three members that send nothing come first, so the value sent is the ordinal less three:
// ptRGB has ordinal 5 and sends 2.
TEST(SettingTables, PixelTypeMembers) {
  CheckMembers(kPixelTypeTable, {{ptNotSupported, "ptNotSupported", {}},
                                 {ptDefault, "ptDefault", {}},
                                 {ptUnknown, "ptUnknown", {}},
                                 {ptBW, "ptBW", 0},
                                 {ptGray, "ptGray", 1},
                                 {ptRGB, "ptRGB", 2},
                                 {ptPalette, "ptPalette", 3}});
}

// The same offset of three holds up to pctuPixels, which has ordinal 8 and sends 5.
TEST(SettingTables, UnitsMembers) {
  CheckMembers(kUnitsTable, {{pctuNotSupported, "pctuNotSupported", {}},
                             {pctuDefault, "pctuDefault", {}},
                             {pctuUnknown, "pctuUnknown", {}},
                             {pctuInches, "pctuInches", 0},
                             {pctuCentimeters, "pctuCentimeters", 1},
                             {pctuPicas, "pctuPicas", 2},
                             {pctuPoints, "pctuPoints", 3},
                             {pctuTwips, "pctuTwips", 4},
                             {pctuPixels, "pctuPixels", 5}});
}

// Two pairs share a value: orRot0 and orPortrait send 0, orRot270 and orLandscape send 3. The way
// back therefore cannot restore the member that was stored; the reading cases further down fix
// which one of each pair wins.
TEST(SettingTables, OrientationMembersSendBothAliases) {
  CheckMembers(kOrientationTable, {{orNotSupported, "orNotSupported", {}},
                                   {orDefault, "orDefault", {}},
                                   {orUnknown, "orUnknown", {}},
                                   {orRot0, "orRot0", 0},
                                   {orRot90, "orRot90", 1},
                                   {orRot180, "orRot180", 2},
                                   {orRot270, "orRot270", 3},
                                   {orPortrait, "orPortrait", 0},
                                   {orLandscape, "orLandscape", 3}});
}

TEST(SettingTables, PixelFlavorMembers) {
  CheckMembers(kPixelFlavorTable, {{pfNotSupported, "pfNotSupported", {}},
                                   {pfDefault, "pfDefault", {}},
                                   {pfUnknown, "pfUnknown", {}},
                                   {pfChocolate, "pfChocolate", 0},
                                   {pfVanilla, "pfVanilla", 1}});
}

TEST(SettingTables, LightPathMembers) {
  CheckMembers(kLightPathTable, {{lpNotSupported, "lpNotSupported", {}},
                                 {lpDefault, "lpDefault", {}},
                                 {lpUnknown, "lpUnknown", {}},
                                 {lpReflective, "lpReflective", 0},
                                 {lpTransmissive, "lpTransmissive", 1}});
}

// bdrNone sits at ordinal 1 and moves the later members up by one, so the offset is four here:
// bdrThreshold has ordinal 4 and sends 0.
TEST(SettingTables, BDReductionMembersNeverSendNone) {
  CheckMembers(kBDReductionTable, {{bdrNotSupported, "bdrNotSupported", {}},
                                   {bdrNone, "bdrNone", {}},
                                   {bdrDefault, "bdrDefault", {}},
                                   {bdrUnknown, "bdrUnknown", {}},
                                   {bdrThreshold, "bdrThreshold", 0},
                                   {bdrHalftone, "bdrHalftone", 1},
                                   {bdrCustHalftone, "bdrCustHalftone", 2},
                                   {bdrDiffusion, "bdrDiffusion", 3}});
}

// There is no unknown member, and true stands before false. Ordinal 2 sends 1 and ordinal 3 sends
// 0, so no fixed offset gives the value.
TEST(SettingTables, IndicatorsMembers) {
  CheckMembers(kIndicatorsTable, {{pctbNotSupported, "pctbNotSupported", {}},
                                  {pctbDefault, "pctbDefault", {}},
                                  {pctbTrue, "pctbTrue", 1},
                                  {pctbFalse, "pctbFalse", 0}});
}

TEST(SettingTables, BitDepthMembersAreTheirBits) {
  // Three members without a value and bd1 to bd15 make 18.
  ASSERT_EQ(kBitDepthTable.Names.size(), 18u);
  EXPECT_EQ(kBitDepthTable.Name(bdNotSupported), "bdNotSupported");
  EXPECT_EQ(kBitDepthTable.Name(bdDefault), "bdDefault");
  EXPECT_EQ(kBitDepthTable.Name(bdUnknown), "bdUnknown");
  for (TBitDepth member : {bdNotSupported, bdDefault, bdUnknown}) EXPECT_EQ(kBitDepthTable.ToTwain(member), std::nullopt);
  for (int bits = 1; bits <= 15; ++bits) {
    // bd1 has ordinal 3, hence the offset of two: 8 bits give ordinal 10, and 15 bits give 17, the
    // last of the 18.
    const auto member = static_cast<TBitDepth>(bits + 2);
    EXPECT_EQ(kBitDepthTable.Name(member), "bd" + std::to_string(bits));
    EXPECT_EQ(kBitDepthTable.ToTwain(member), static_cast<TW_UINT32>(bits));
    // No two depths share a value, so reading returns exactly the member that was sent, unlike
    // with orientations.
    EXPECT_EQ(kBitDepthTable.FromTwain(bits), member);
  }
}

// ---- Reading: TWAIN value -> member ----------------------------------------------------------

struct ReadCase {
  // Used only in the failure message.
  const char* setting;
  // Each table returns its own enumeration. Converting the result to int inside the callable lets
  // one array hold the cases of all tables.
  std::function<int(std::int32_t)> read;
  std::int32_t value;
  int member;
};

// The values lie mostly at the edges of what a table knows: the lowest, the highest and the first
// one beyond. 0x10001 has 1 in its lower 16 bits, which would read as ptGray if the value were cut
// to 16 bits; it must read as ptUnknown. Orientation 0 and 3 give orPortrait and orLandscape, not
// orRot0 and orRot270. The indicators have no unknown member, so -1 reads as pctbTrue. For bit
// depths 0 and 16 are the first values outside 1 to 15.
const ReadCase kReadCases[] = {
    {"PixelType", [](std::int32_t v) { return kPixelTypeTable.FromTwain(v); }, 0, ptBW},
    {"PixelType", [](std::int32_t v) { return kPixelTypeTable.FromTwain(v); }, 3, ptPalette},
    {"PixelType", [](std::int32_t v) { return kPixelTypeTable.FromTwain(v); }, 4, ptUnknown},
    {"PixelType", [](std::int32_t v) { return kPixelTypeTable.FromTwain(v); }, -1, ptUnknown},
    {"PixelType", [](std::int32_t v) { return kPixelTypeTable.FromTwain(v); }, 0x10001, ptUnknown},
    {"Units", [](std::int32_t v) { return kUnitsTable.FromTwain(v); }, 5, pctuPixels},
    {"Units", [](std::int32_t v) { return kUnitsTable.FromTwain(v); }, 6, pctuUnknown},
    {"Orientation", [](std::int32_t v) { return kOrientationTable.FromTwain(v); }, 0, orPortrait},
    {"Orientation", [](std::int32_t v) { return kOrientationTable.FromTwain(v); }, 1, orRot90},
    {"Orientation", [](std::int32_t v) { return kOrientationTable.FromTwain(v); }, 2, orRot180},
    {"Orientation", [](std::int32_t v) { return kOrientationTable.FromTwain(v); }, 3, orLandscape},
    {"Orientation", [](std::int32_t v) { return kOrientationTable.FromTwain(v); }, 4, orUnknown},
    {"PixelFlavor", [](std::int32_t v) { return kPixelFlavorTable.FromTwain(v); }, 1, pfVanilla},
    {"PixelFlavor", [](std::int32_t v) { return kPixelFlavorTable.FromTwain(v); }, 2, pfUnknown},
    {"LightPath", [](std::int32_t v) { return kLightPathTable.FromTwain(v); }, 0, lpReflective},
    {"LightPath", [](std::int32_t v) { return kLightPathTable.FromTwain(v); }, 2, lpUnknown},
    {"BitDepth", [](std::int32_t v) { return kBitDepthTable.FromTwain(v); }, 8, bd8},
    {"BitDepth", [](std::int32_t v) { return kBitDepthTable.FromTwain(v); }, 0, bdUnknown},
    {"BitDepth", [](std::int32_t v) { return kBitDepthTable.FromTwain(v); }, 16, bdUnknown},
    {"BitDepth", [](std::int32_t v) { return kBitDepthTable.FromTwain(v); }, 24, bdUnknown},
    {"BDReduction", [](std::int32_t v) { return kBDReductionTable.FromTwain(v); }, 0, bdrThreshold},
    {"BDReduction", [](std::int32_t v) { return kBDReductionTable.FromTwain(v); }, 3, bdrDiffusion},
    {"BDReduction", [](std::int32_t v) { return kBDReductionTable.FromTwain(v); }, 4, bdrUnknown},
    {"Indicators", [](std::int32_t v) { return kIndicatorsTable.FromTwain(v); }, 0, pctbFalse},
    {"Indicators", [](std::int32_t v) { return kIndicatorsTable.FromTwain(v); }, 1, pctbTrue},
    {"Indicators", [](std::int32_t v) { return kIndicatorsTable.FromTwain(v); }, -1, pctbTrue},
};

TEST(SettingTables, ReadsMapValuesAndTheRestToUnknown) {
  for (const ReadCase& c : kReadCases) {
    // The cases share this line, so the message adds the setting and the value to tell them apart.
    EXPECT_EQ(c.read(c.value), c.member) << c.setting << " " << c.value;
  }
}

// ---- What the component's setters refuse ------------------------------------------------

template <class Enum>
std::set<int> RefusedOrdinals(const TSettingTable<Enum>& table) {
  std::set<int> refused;
  // The names define how many ordinals are tried, so a member missing from Names would not be
  // asked about.
  for (std::size_t ordinal = 0; ordinal < table.Names.size(); ++ordinal) {
    if (table.Refuses(static_cast<Enum>(ordinal))) refused.insert(static_cast<int>(ordinal));
  }
  return refused;
}

// Refusing and not sending are separate rules. The default members, ordinal 1 in most tables, send
// nothing and yet are accepted, while the not-supported member at ordinal 0 is refused by all
// eight tables.
TEST(SettingTables, RefusedMembersAndTheirMessages) {
  // Without an unknown member only ordinal 0 is left to refuse.
  EXPECT_EQ(RefusedOrdinals(kIndicatorsTable), (std::set<int>{0}));
  EXPECT_EQ(RefusedOrdinals(kPixelFlavorTable), (std::set<int>{0, 2}));
  EXPECT_EQ(RefusedOrdinals(kBitDepthTable), (std::set<int>{0, 2}));
  EXPECT_EQ(RefusedOrdinals(kLightPathTable), (std::set<int>{0, 2}));
  EXPECT_EQ(RefusedOrdinals(kOrientationTable), (std::set<int>{0, 2}));
  // The unknown member has ordinal 3 here because bdrNone takes ordinal 1. bdrNone itself is
  // accepted although it sends nothing.
  EXPECT_EQ(RefusedOrdinals(kBDReductionTable), (std::set<int>{0, 3}));
  EXPECT_EQ(RefusedOrdinals(kPixelTypeTable), (std::set<int>{0, 2}));
  EXPECT_EQ(RefusedOrdinals(kUnitsTable), (std::set<int>{0, 2}));
  // The exact wording is part of the contract. Indicators and pixel flavor share one general text,
  // and the other six name their setting.
  EXPECT_EQ(kIndicatorsTable.RefusedMessage, "Invalid property type.");
  EXPECT_EQ(kPixelFlavorTable.RefusedMessage, "Invalid property type.");
  EXPECT_EQ(kBitDepthTable.RefusedMessage, "Invalid BitDepth value.");
  EXPECT_EQ(kLightPathTable.RefusedMessage, "Invalid LightPath value.");
  EXPECT_EQ(kOrientationTable.RefusedMessage, "Invalid Orientation value.");
  EXPECT_EQ(kBDReductionTable.RefusedMessage, "Invalid BitDepthReduction type.");
  EXPECT_EQ(kPixelTypeTable.RefusedMessage, "Invalid Pixel type.");
  EXPECT_EQ(kUnitsTable.RefusedMessage, "Invalid Units value.");
  // A resolution is a number without a table, so its refused value and its message are constants
  // of their own.
  EXPECT_EQ(kRefusedResolution, -1);
  EXPECT_EQ(kRefusedResolutionMessage, "Invalid Resolution value.");
}

}  // namespace
}  // namespace Pictavo::Test
