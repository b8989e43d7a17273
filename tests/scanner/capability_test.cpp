// Capability negotiation of the virtual scanner: the containers it answers with, their current
// and default values, what it refuses, and how units and pixel types change other capabilities.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <string>

#include "protocol/transfer_records.h"
#include "tests/scanner/scanner_fixture.h"

namespace Pictavo::Test::Scanner {
namespace {

// ICAP_GAMMA, which the scanner does not offer.
constexpr TW_UINT16 kGamma = 0x1108;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsSupersetOf;

// Opens the source before the test body, so a test starts in TWAIN state 4, where the scanner
// takes sets, with the defaults in force. The helpers read the scanner's answer back through Query
// instead of trusting the return code of a set.
class CapabilityTest : public ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    Open();
  }

  // The current item of an enumeration.
  TW_UINT32 Current(TW_UINT16 cap) {
    // ADD_FAILURE records the failure without ending the test, so a value still has to be
    // returned. 0xFFFFFFFF cannot equal a 16-bit item, so the caller's own comparison fails too.
    // The index is checked against the list first, because a wrong currentIndex would read past
    // the end of items.
    const auto read = Query(cap);
    if (!read || read->conType != TWON_ENUMERATION || read->currentIndex >= read->items.size()) {
      ADD_FAILURE() << "no enumeration for capability " << cap;
      return 0xFFFFFFFF;
    }
    return read->items[read->currentIndex];
  }
  double CurrentRange(TW_UINT16 cap) {
    const auto read = Query(cap);
    // EXPECT_TRUE does not stop here, so the next line must test read again before it uses it. The
    // fallback of -1.0 lies outside the resolution range of 50 to 1200.
    EXPECT_TRUE(read && read->conType == TWON_RANGE);
    return read ? Fix32(read->currentValue) : -1.0;
  }
};

// One capability with the items it must offer, in that order. A single value, current, stands for
// both the current and the default item, which agree as long as nothing has been set.
struct EnumerationCase {
  const char* name;
  TW_UINT16 cap;
  std::vector<TW_UINT32> items;
  TW_UINT32 current;
};

class EnumerationCapabilityTest : public CapabilityTest, public ::testing::WithParamInterface<EnumerationCase> {};

TEST_P(EnumerationCapabilityTest, AnswersAnEnumerationWithItsCurrentAndDefaultValue) {
  const EnumerationCase& c = GetParam();
  const auto read = Query(c.cap);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->conType, TWON_ENUMERATION);
  EXPECT_EQ(read->itemType, TWTY_UINT16);
  EXPECT_THAT(read->items, ElementsAreArray(c.items));
  // Both indexes are asserted to lie inside the list before they are used to read from it.
  ASSERT_LT(read->currentIndex, read->items.size());
  ASSERT_LT(read->defaultIndex, read->items.size());
  EXPECT_EQ(read->items[read->currentIndex], c.current);
  EXPECT_EQ(read->items[read->defaultIndex], c.current) << "a fresh session holds the defaults";

  // MSG_GET answers with the whole enumeration, but these two messages answer with a single value,
  // the item itself and not its index.
  const auto current = Query(c.cap, MSG_GETCURRENT);
  const auto byDefault = Query(c.cap, MSG_GETDEFAULT);
  ASSERT_TRUE(current && byDefault);
  EXPECT_EQ(current->conType, TWON_ONEVALUE);
  EXPECT_EQ(current->item, c.current);
  EXPECT_EQ(byDefault->conType, TWON_ONEVALUE);
  EXPECT_EQ(byDefault->item, c.current);
}

TEST_P(EnumerationCapabilityTest, EveryOfferedItemCanBeSetAndIsThenCurrentWhileTheDefaultStays) {
  const EnumerationCase& c = GetParam();
  // The items are set one after another in the same session, without a reset between them, so from
  // the second item on the default is compared while another value may be current.
  for (const TW_UINT32 item : c.items) {
    EXPECT_EQ(SetUInt16(c.cap, static_cast<TW_UINT16>(item)), TWRC_SUCCESS) << item;
    EXPECT_EQ(Current(c.cap), item);
    const auto byDefault = Query(c.cap, MSG_GETDEFAULT);
    ASSERT_TRUE(byDefault);
    EXPECT_EQ(byDefault->item, c.current);
  }
}

// The depth row lists just 24 because a fresh session scans RGB; the depths of the other pixel
// types have their own test below. The units 0 to 5 run from TWUN_INCHES to TWUN_PIXELS. The name
// becomes the end of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Scanner, EnumerationCapabilityTest,
    ::testing::Values(
        EnumerationCase{"PixelType", ICAP_PIXELTYPE, {TWPT_BW, TWPT_GRAY, TWPT_RGB, TWPT_PALETTE}, TWPT_RGB},
        EnumerationCase{"Units", ICAP_UNITS, {0, 1, 2, 3, 4, 5}, TWUN_INCHES},
        EnumerationCase{"BitDepthOfRgb", ICAP_BITDEPTH, {24}, 24},
        EnumerationCase{"Reduction", ICAP_BITDEPTHREDUCTION, {TWBR_THRESHOLD, TWBR_HALFTONE, TWBR_DIFFUSION},
                        TWBR_THRESHOLD},
        EnumerationCase{"Orientation", ICAP_ORIENTATION, {0, 1, 2, 3}, TWOR_ROT0},
        EnumerationCase{"PixelFlavor", ICAP_PIXELFLAVOR, {TWPF_CHOCOLATE, TWPF_VANILLA}, TWPF_CHOCOLATE},
        EnumerationCase{"LightPath", ICAP_LIGHTPATH, {TWLP_REFLECTIVE, TWLP_TRANSMISSIVE}, TWLP_REFLECTIVE},
        EnumerationCase{"XferMech", ICAP_XFERMECH, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}, TWSX_NATIVE},
        EnumerationCase{"ImageFileFormat", ICAP_IMAGEFILEFORMAT, {TWFF_TIFF, TWFF_BMP}, TWFF_BMP},
        EnumerationCase{"Compression", ICAP_COMPRESSION, {TWCP_NONE, TWCP_JPEG, TWCP_GROUP4}, TWCP_NONE}),
    [](const auto& info) { return std::string(info.param.name); });

// The item is compared as raw 32 bits: 0xFFFF for the transfer count is -1 in 16 bits, without
// sign extension, which in TWAIN means as many pages as there are. The settable flag decides which
// operations MSG_QUERYSUPPORT must report.
struct OneValueCase {
  const char* name;
  TW_UINT16 cap;
  TW_UINT16 itemType;
  TW_UINT32 item;
  bool settable;
};

class OneValueCapabilityTest : public CapabilityTest, public ::testing::WithParamInterface<OneValueCase> {};

TEST_P(OneValueCapabilityTest, AnswersAOneValueAndItsSupportedOperations) {
  const OneValueCase& c = GetParam();
  // Nothing has been set, so the three reads must give the same item in the same kind of
  // container.
  for (const TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
    const auto read = Query(c.cap, msg);
    ASSERT_TRUE(read) << msg;
    EXPECT_EQ(read->conType, TWON_ONEVALUE);
    EXPECT_EQ(read->itemType, c.itemType);
    EXPECT_EQ(read->item, c.item);
  }
  const auto support = Query(c.cap, MSG_QUERYSUPPORT);
  ASSERT_TRUE(support);
  EXPECT_EQ(support->itemType, TWTY_INT32);
  // The answer is a mask of operation bits and is compared for equality, so a bit too many fails
  // as well as a missing one. The three reads give 1 + 8 + 4 = 13, and a settable capability adds
  // 2 and 16, which makes 31.
  const TW_UINT32 reads = TWQC_GET | TWQC_GETCURRENT | TWQC_GETDEFAULT;
  EXPECT_EQ(support->item, c.settable ? reads | TWQC_SET | TWQC_RESET : reads);
}

INSTANTIATE_TEST_SUITE_P(Scanner, OneValueCapabilityTest,
                         ::testing::Values(OneValueCase{"XferCount", CAP_XFERCOUNT, TWTY_INT16, 0xFFFF, true},
                                           OneValueCase{"Indicators", CAP_INDICATORS, TWTY_BOOL, 1, true},
                                           OneValueCase{"FeederEnabled", CAP_FEEDERENABLED, TWTY_BOOL, 1, true},
                                           OneValueCase{"FeederLoaded", CAP_FEEDERLOADED, TWTY_BOOL, 1, false},
                                           OneValueCase{"DeviceOnline", CAP_DEVICEONLINE, TWTY_BOOL, 1, false},
                                           OneValueCase{"PaperDetectable", CAP_PAPERDETECTABLE, TWTY_BOOL, 1, false},
                                           OneValueCase{"UiControllable", CAP_UICONTROLLABLE, TWTY_BOOL, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CapabilityTest, ResolutionsAreRangesOfFix32InDotsPerInch) {
  for (const TW_UINT16 cap : {ICAP_XRESOLUTION, ICAP_YRESOLUTION}) {
    const auto read = Query(cap);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->conType, TWON_RANGE);
    EXPECT_EQ(read->itemType, TWTY_FIX32);
    EXPECT_DOUBLE_EQ(Fix32(read->minValue), 50.0);
    EXPECT_DOUBLE_EQ(Fix32(read->maxValue), 1200.0);
    EXPECT_DOUBLE_EQ(Fix32(read->stepSize), 1.0);
    EXPECT_DOUBLE_EQ(Fix32(read->defaultValue), 100.0);
    EXPECT_DOUBLE_EQ(Fix32(read->currentValue), 100.0);
  }
  // 300.5 lies between two steps of the range and is still taken as it is, with plain success: the
  // step of 1.0 does not round a set. The half is exact in a TW_FIX32, so the comparison needs no
  // tolerance.
  EXPECT_EQ(SetFix32(ICAP_XRESOLUTION, 300.5), TWRC_SUCCESS);
  EXPECT_DOUBLE_EQ(CurrentRange(ICAP_XRESOLUTION), 300.5);
  EXPECT_DOUBLE_EQ(CurrentRange(ICAP_YRESOLUTION), 100.0) << "each axis on its own";
}

TEST_F(CapabilityTest, SupportedCapsListsEveryCapabilityThatAnswers) {
  const auto read = Query(CAP_SUPPORTEDCAPS);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->conType, TWON_ARRAY);
  EXPECT_EQ(read->itemType, TWTY_UINT16);
  // The list may hold more than these names. The loop below then queries whatever is listed, so a
  // new entry in the list needs a working MSG_GET.
  EXPECT_THAT(read->items, IsSupersetOf({CAP_XFERCOUNT, CAP_INDICATORS, CAP_DEVICEONLINE, CAP_PAPERDETECTABLE,
                                         CAP_FEEDERLOADED, ICAP_PIXELTYPE, ICAP_UNITS, ICAP_XFERMECH, ICAP_BITDEPTH,
                                         ICAP_BITDEPTHREDUCTION, ICAP_ORIENTATION, ICAP_PIXELFLAVOR, ICAP_LIGHTPATH,
                                         ICAP_XRESOLUTION, ICAP_YRESOLUTION}));
  for (const TW_UINT32 cap : read->items) {
    EXPECT_TRUE(Query(static_cast<TW_UINT16>(cap))) << "listed capability " << cap << " answers";
  }
}

// A set that must not go through as sent. TWRC_FAILURE means that the old value stays;
// TWRC_CHECKSTATUS means that the scanner took another value than the one asked for. Both leave a
// condition to be read.
struct RefusalCase {
  const char* name;
  TW_UINT16 cap;
  TW_UINT16 itemType;
  TW_UINT32 item;
  TW_UINT16 returnCode;
  TW_UINT16 condition;
};

class RefusalTest : public CapabilityTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesWithTheConditionThatStatusReportsOnce) {
  const RefusalCase& c = GetParam();
  // Read before the set, to have something to compare with afterwards. It stays empty for kGamma,
  // which the scanner does not answer.
  const auto before = Query(c.cap, MSG_GETCURRENT);
  EXPECT_EQ(SetOneValue(c.cap, c.itemType, c.item), c.returnCode);
  // Reading the condition also clears it, so the order counts: the first call gets the reason and
  // the second must find success. Another call to the scanner between the set and this line could
  // replace the condition.
  EXPECT_EQ(Condition(), c.condition);
  EXPECT_EQ(Condition(), TWCC_SUCCESS) << "a condition is reported once";
  // The comparison is left out for TWRC_CHECKSTATUS, where the value does move to a limit, and
  // where there was no value to begin with.
  if (c.returnCode == TWRC_FAILURE && before) {
    const auto after = Query(c.cap, MSG_GETCURRENT);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->item, before->item) << "a refused value changes nothing";
  }
}

// In the TWTY_FIX32 rows the item is the raw pattern with the whole part in the low 16 bits: 1001
// is 1001.0 and 0xFFFF is -1.0. For the page count 0xFFFE is -2. Zero and negative resolutions
// fail, while 10 and 5000 dpi are positive but outside 50 to 1200 and get TWRC_CHECKSTATUS. A
// depth of 8 is refused because the pixel type is still RGB, which has 24 alone.
INSTANTIATE_TEST_SUITE_P(
    Scanner, RefusalTest,
    ::testing::Values(
        RefusalCase{"UnknownPixelType", ICAP_PIXELTYPE, TWTY_UINT16, 7, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"GreyDepthWhileRgb", ICAP_BITDEPTH, TWTY_UINT16, 8, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"CustomHalftone", ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TWBR_CUSTHALFTONE, TWRC_FAILURE,
                    TWCC_BADVALUE},
        RefusalCase{"UnknownTransfer", ICAP_XFERMECH, TWTY_UINT16, 7, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"UnknownUnit", ICAP_UNITS, TWTY_UINT16, 6, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"NoPages", CAP_XFERCOUNT, TWTY_INT16, 0, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"MinusTwoPages", CAP_XFERCOUNT, TWTY_INT16, 0xFFFE, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"ZeroResolution", ICAP_XRESOLUTION, TWTY_FIX32, 0, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"NegativeResolution", ICAP_YRESOLUTION, TWTY_FIX32, 0xFFFF, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"StringForAnEnumeration", ICAP_PIXELTYPE, TWTY_STR32, 0, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"ReadOnlyDeviceOnline", CAP_DEVICEONLINE, TWTY_BOOL, 0, TWRC_FAILURE, TWCC_CAPBADOPERATION},
        RefusalCase{"ReadOnlyPaperDetectable", CAP_PAPERDETECTABLE, TWTY_BOOL, 0, TWRC_FAILURE,
                    TWCC_CAPBADOPERATION},
        RefusalCase{"UnsupportedGamma", kGamma, TWTY_FIX32, 0, TWRC_FAILURE, TWCC_CAPUNSUPPORTED},
        RefusalCase{"ReadOnlyDuplex", CAP_DUPLEX, TWTY_UINT16, TWDX_NONE, TWRC_FAILURE, TWCC_CAPBADOPERATION},
        RefusalCase{"BrightnessBeyondItsRange", ICAP_BRIGHTNESS, TWTY_FIX32, 1001, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"ThresholdBeyondItsRange", ICAP_THRESHOLD, TWTY_FIX32, 256, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"RotationNotAQuarterTurn", ICAP_ROTATION, TWTY_FIX32, 45, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"UnknownPaperSize", ICAP_SUPPORTEDSIZES, TWTY_UINT16, 6, TWRC_FAILURE, TWCC_BADVALUE},
        RefusalCase{"ResolutionAboveTheRange", ICAP_XRESOLUTION, TWTY_FIX32, 5000, TWRC_CHECKSTATUS, TWCC_BADVALUE},
        RefusalCase{"ResolutionBelowTheRange", ICAP_YRESOLUTION, TWTY_FIX32, 10, TWRC_CHECKSTATUS, TWCC_BADVALUE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CapabilityTest, AResolutionBeyondTheRangeTakesTheNearestLimit) {
  EXPECT_EQ(SetFix32(ICAP_XRESOLUTION, 5000), TWRC_CHECKSTATUS);
  EXPECT_DOUBLE_EQ(CurrentRange(ICAP_XRESOLUTION), 1200.0);
  // The resolution stands at 1200 when 10 is asked for, so an answer of 50 shows that the nearer
  // limit is taken and not the previous value kept.
  EXPECT_EQ(SetFix32(ICAP_XRESOLUTION, 10), TWRC_CHECKSTATUS);
  EXPECT_DOUBLE_EQ(CurrentRange(ICAP_XRESOLUTION), 50.0);
}

TEST_F(CapabilityTest, UnknownCapabilitiesAndMalformedContainersAreRefused) {
  EXPECT_FALSE(Query(kGamma));
  EXPECT_EQ(Condition(), TWCC_CAPUNSUPPORTED);

  // A message the scanner does not know (TWAIN 2.2's MSG_GETHELP) is a protocol error, for a
  // capability it has and for one it has not.
  for (const TW_UINT16 cap : {ICAP_PIXELTYPE, kGamma}) {
    TTWCapability help{cap, 0, HGLOBAL{}};
    EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, 0x0009, &help), TWRC_FAILURE);
    // For kGamma the condition is TWCC_BADPROTOCOL and not TWCC_CAPUNSUPPORTED, so an unknown
    // message must be noticed before the capability is looked up.
    EXPECT_EQ(Condition(), TWCC_BADPROTOCOL) << cap;
  }

  // The container type is a valid one, but the handle is null: the set has no value to read and
  // must be refused as a bad value.
  TTWCapability noContainer{ICAP_PIXELTYPE, TWON_ONEVALUE, HGLOBAL{}};
  EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &noContainer), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);

  // An enumeration whose header claims more items than its block holds.
  const HGLOBAL shortBlock = GlobalAlloc(GHND, sizeof(TTWEnumeration));
  auto* enumeration = static_cast<TTWEnumeration*>(GlobalLock(shortBlock));
  enumeration->ItemType = TWTY_UINT16;
  // With two-byte items after a 14-byte header, item 999 would start at byte 14 + 999 * 2 = 2012,
  // far beyond this block. The scanner has to compare the claimed count with the size of the block
  // before it reads the current item.
  enumeration->NumItems = 1000;
  enumeration->CurrentIndex = 999;
  GlobalUnlock(shortBlock);
  TTWCapability cutShort{ICAP_PIXELTYPE, TWON_ENUMERATION, shortBlock};
  EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cutShort), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  // The application owns the container of a MSG_SET, so the test frees it itself, after a refusal
  // as after a success.
  GlobalFree(shortBlock);

  // An array has no current item that a set could take. The handle given to it is a real block, so
  // this is another case than the null handle above.
  TTWCapability array{ICAP_PIXELTYPE, TWON_ARRAY, HGLOBAL{}};
  array.hContainer = GlobalAlloc(GHND, 8);
  EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &array), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  GlobalFree(array.hContainer);

  // Here the pointer to the TTWCapability itself is null, so there is not even a capability number
  // to look at.
  EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
}

TEST_F(CapabilityTest, AnEnumerationOrRangeSetTakesItsCurrentItem) {
  // The header takes 14 bytes: two for the item type and four each for the count, the current
  // index and the default index. Three two-byte items follow, 20 bytes in all, and the items are
  // copied in at offset 14.
  const HGLOBAL block = GlobalAlloc(GHND, 14 + 3 * 2);
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
  auto* enumeration = reinterpret_cast<TTWEnumeration*>(bytes);
  enumeration->ItemType = TWTY_UINT16;
  enumeration->NumItems = 3;
  // Index 2 is TWPT_GRAY, neither the first item nor the RGB a fresh session holds, so the check
  // below fails if the scanner takes the first item or ignores the set.
  enumeration->CurrentIndex = 2;
  const TW_UINT16 items[] = {TWPT_BW, TWPT_RGB, TWPT_GRAY};
  std::memcpy(bytes + 14, items, sizeof(items));
  GlobalUnlock(block);
  TTWCapability capability{ICAP_PIXELTYPE, TWON_ENUMERATION, block};
  EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability), TWRC_SUCCESS);
  GlobalFree(block);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_GRAY);

  // GHND fills the block with zeros, and the limits and the step stay zero. The set must still
  // succeed, so the scanner has to use CurrentValue and check it against its own range.
  const HGLOBAL rangeBlock = GlobalAlloc(GHND, sizeof(TTWRange));
  auto* range = static_cast<TTWRange*>(GlobalLock(rangeBlock));
  range->ItemType = TWTY_FIX32;
  range->CurrentValue = Fix32Bits(240.0);
  GlobalUnlock(rangeBlock);
  TTWCapability rangeSet{ICAP_YRESOLUTION, TWON_RANGE, rangeBlock};
  EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &rangeSet), TWRC_SUCCESS);
  GlobalFree(rangeBlock);
  EXPECT_DOUBLE_EQ(CurrentRange(ICAP_YRESOLUTION), 240.0);
}

struct DepthCase {
  TW_UINT16 pixelType;
  std::vector<TW_UINT32> depths;
  TW_UINT32 defaultDepth;
};

TEST_F(CapabilityTest, BitDepthsFollowThePixelTypeAndANewTypeStartsAtItsDefault) {
  const DepthCase cases[] = {
      {TWPT_BW, {1}, 1}, {TWPT_GRAY, {4, 8}, 8}, {TWPT_RGB, {24}, 24}, {TWPT_PALETTE, {4, 8}, 8}};
  // The cases share one session, so each type starts while the depth of the one before is in
  // force. Going from RGB to palette, for example, the old 24 is not on offer and the depth must
  // become 8.
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.pixelType);
    ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, c.pixelType), TWRC_SUCCESS);
    const auto read = Query(ICAP_BITDEPTH);
    ASSERT_TRUE(read);
    EXPECT_THAT(read->items, ElementsAreArray(c.depths));
    EXPECT_EQ(read->items[read->currentIndex], c.defaultDepth);
    EXPECT_EQ(read->items[read->defaultIndex], c.defaultDepth);
    for (const TW_UINT32 depth : c.depths) {
      EXPECT_EQ(SetUInt16(ICAP_BITDEPTH, static_cast<TW_UINT16>(depth)), TWRC_SUCCESS);
      EXPECT_EQ(Current(ICAP_BITDEPTH), depth);
    }
  }
  // The loop ended on the palette type, so this is a real change of type and sets the depth to 8.
  // The 4 that follows differs from that default, so a set of the same type that restored the
  // default would show.
  ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, TWPT_GRAY), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_BITDEPTH, 4), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, TWPT_GRAY), TWRC_SUCCESS);
  EXPECT_EQ(Current(ICAP_BITDEPTH), 4u) << "the same type again keeps its depth";
}

TEST_F(CapabilityTest, ResetRestoresTheDefaultAndAnswersTheContainer) {
  ASSERT_EQ(SetUInt16(ICAP_PIXELTYPE, TWPT_GRAY), TWRC_SUCCESS);
  ASSERT_EQ(SetUInt16(ICAP_BITDEPTH, 4), TWRC_SUCCESS);
  // MSG_RESET changes the value and answers with a container like MSG_GET, so the result can be
  // read from its reply. The depth must follow the type: 4 is no depth of RGB, so it becomes 24.
  const auto reset = Query(ICAP_PIXELTYPE, MSG_RESET);
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->items[reset->currentIndex], TWPT_RGB);
  EXPECT_EQ(Current(ICAP_BITDEPTH), 24u);

  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 600), TWRC_SUCCESS);
  ASSERT_TRUE(Query(ICAP_XRESOLUTION, MSG_RESET));
  EXPECT_DOUBLE_EQ(CurrentRange(ICAP_XRESOLUTION), 100.0);

  // A read-only capability refuses the reset too, in line with its MSG_QUERYSUPPORT answer, which
  // lacks TWQC_RESET.
  EXPECT_FALSE(Query(CAP_DEVICEONLINE, MSG_RESET));
  EXPECT_EQ(Condition(), TWCC_CAPBADOPERATION);
}

// What a resolution of 100 dpi and the bed read as in one unit. Lengths are multiplied by the
// units in an inch and resolutions divided by them: in centimetres 8.5 * 2.54 = 21.59 and 100 /
// 2.54 = 39.37. In pixels the bed depends on the resolution, 8.5 * 100 = 850.
struct UnitCase {
  TW_UINT16 units;
  double resolution;  // of 100 dpi
  double bedWidth;    // 8.5 inches at 100 dpi
  double bedHeight;   // 11.69 inches at 100 dpi
};

TEST_F(CapabilityTest, UnitsConvertResolutionsAndTheBedWithoutChangingThem) {
  const UnitCase cases[] = {
      {TWUN_INCHES, 100.0, 8.5, 11.69},          {TWUN_CENTIMETERS, 100.0 / 2.54, 21.59, 29.6926},
      {TWUN_PICAS, 100.0 / 6, 51.0, 70.14},       {TWUN_POINTS, 100.0 / 72, 612.0, 841.68},
      {TWUN_TWIPS, 100.0 / 1440, 12240.0, 16833.6}, {TWUN_PIXELS, 100.0, 850.0, 1169.0},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.units);
    ASSERT_EQ(SetUInt16(ICAP_UNITS, c.units), TWRC_SUCCESS);
    // A TW_FIX32 counts in steps of 1/65536, about 0.000015, so values such as 100 / 1440 cannot
    // be exact and are compared with a tolerance.
    EXPECT_NEAR(CurrentRange(ICAP_XRESOLUTION), c.resolution, 1e-4);
    const auto width = Query(ICAP_PHYSICALWIDTH);
    const auto height = Query(ICAP_PHYSICALHEIGHT);
    ASSERT_TRUE(width && height);
    EXPECT_NEAR(Fix32(width->item), c.bedWidth, 1e-3);
    EXPECT_NEAR(Fix32(height->item), c.bedHeight, 1e-3);
    const TDCImageLayout layout = Layout(MSG_GETDEFAULT);
    EXPECT_NEAR(Fix32(layout.Frame.Right), c.bedWidth, 1e-3);
    EXPECT_NEAR(Fix32(layout.Frame.Bottom), c.bedHeight, 1e-3);
    // The range's lowest value, read in this unit, is taken back without complaint.
    const auto range = Query(ICAP_XRESOLUTION);
    ASSERT_TRUE(range);
    // The raw bits go back as they were read. In twips 50 dpi is 2275.56 steps of 1/65536; cut to
    // 2275 it would mean 49.99 dpi, just under the limit. TWRC_SUCCESS requires that such rounding
    // is not reported as a value out of range.
    EXPECT_EQ(SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, range->minValue), TWRC_SUCCESS);
    EXPECT_EQ(SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, range->defaultValue), TWRC_SUCCESS);
    // The next unit's numbers assume 100 dpi, and in pixels the size of the bed is computed from
    // the resolution, so a small drift left by one unit would show in the next.
    ASSERT_TRUE(Query(ICAP_XRESOLUTION, MSG_RESET));  // exactly 100 dpi again, whatever the unit's rounding
  }
  ASSERT_EQ(SetUInt16(ICAP_UNITS, TWUN_CENTIMETERS), TWRC_SUCCESS);
  // 100 dots per centimetre are 100 * 2.54 = 254 dots per inch. The set is read in the unit in
  // force, and the change back to inches must convert the number and keep the resolution.
  ASSERT_EQ(SetFix32(ICAP_XRESOLUTION, 100.0), TWRC_SUCCESS);  // 254 dpi
  ASSERT_EQ(SetUInt16(ICAP_UNITS, TWUN_INCHES), TWRC_SUCCESS);
  EXPECT_NEAR(CurrentRange(ICAP_XRESOLUTION), 254.0, 1e-3);
}

TEST_F(CapabilityTest, SetsAreRefusedOutsideStateFourWhileReadsGoOn) {
  // Enabling without the dialog takes the source out of state 4. From here on a set or a reset
  // must fail with TWCC_SEQERROR, although the same set is valid before.
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  EXPECT_EQ(SetUInt16(ICAP_PIXELTYPE, TWPT_GRAY), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EXPECT_FALSE(Query(ICAP_PIXELTYPE, MSG_RESET));
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EXPECT_EQ(Current(ICAP_PIXELTYPE), TWPT_RGB);
}

}  // namespace
}  // namespace Pictavo::Test::Scanner
