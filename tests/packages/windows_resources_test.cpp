// The DLLs of the Windows cross-build (`make windows`): read back from the files, they carry
// the resources both packages must have, and PDPictavo stands alone. The cross-build is made
// with this build (tests/packages/CMakeLists.txt), so a missing DLL is a failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/ide/package_info.h"
#include "tests/packages/package_expectations.h"
#include "tests/packages/pe_image.h"

namespace Pictavo::Test {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Reads each package DLL of the Windows build back from disk as a PE image and checks its
// resources, exports and imports against the shared expectations. The parameter supplies file
// name, description and flag; SetUp parses the file into FImage, and the tests query that image
// without loading the DLL. A failed ASSERT in SetUp keeps the test body from running, which is why
// the bodies dereference FImage unchecked.
constexpr std::uint16_t kRtBitmap = 2, kRtRcData = 10, kRtGroupIcon = 14, kRtVersion = 16;

struct TWindowsPackage {
  const char* Name;
  std::string_view Description;
  // Compared whole with the parsed package flags, and through DesignTime it also decides whether
  // Register must be exported or absent.
  std::uint32_t Flag;
};
void PrintTo(const TWindowsPackage& package, std::ostream* os) { *os << package.Name; }

class WindowsPackageTest : public ::testing::TestWithParam<TWindowsPackage> {
 protected:
  void SetUp() override {
    const std::string path = std::string(PICTAVO_WINDOWS_BIN_DIR) + "/" + GetParam().Name + ".dll";
    auto file = ReadFileBytes(path);
    ASSERT_TRUE(file.has_value()) << path << " was not built: the Windows cross-build is part of this build";
    std::string why;
    FImage = TPeImage::Read(std::move(*file), why);
    ASSERT_TRUE(FImage.has_value()) << path << ": " << why;
  }

  bool DesignTime() const { return GetParam().Flag == Ide::pfDesignOnly; }

  std::optional<TPeImage> FImage;
};

TEST_P(WindowsPackageTest, CarriesTheVersionResourceInItalian) {
  // The std::uint16_t asks for the resource by number; the named resources below are asked for
  // with a std::string.
  const TPeResource* version = FImage->Find(kRtVersion, std::uint16_t{1});
  ASSERT_NE(version, nullptr);
  // A language id holds the primary language in its low ten bits and the sublanguage above them:
  // 0x10 + (1 << 10) = 0x0410.
  EXPECT_EQ(version->Language, 0x0410);
  ExpectPackageVersion(version->Data);
}

TEST_P(WindowsPackageTest, CarriesItsDescriptionPackageInfoGlyphAndIcon) {
  const TPeResource* description = FImage->Find(kRtRcData, std::string("DESCRIPTION"));
  ASSERT_NE(description, nullptr);
  ExpectDescription(description->Data, GetParam().Description);

  const TPeResource* info = FImage->Find(kRtRcData, std::string("PACKAGEINFO"));
  ASSERT_NE(info, nullptr);
  const auto packageInfo = Ide::ParsePackageInfo(info->Data);
  ASSERT_TRUE(packageInfo.has_value());
  EXPECT_EQ(packageInfo->Flags, GetParam().Flag);
  EXPECT_THAT(packageInfo->Requires, ::testing::ElementsAre("vcl"));

  const TPeResource* glyph = FImage->Find(kRtBitmap, std::string("TPICTAVO"));
  ASSERT_NE(glyph, nullptr);
  ExpectScannerGlyph(glyph->Data);
  EXPECT_EQ(glyph->Data, RepositoryGlyphDib()) << "the DLL's glyph is not the one the Linux packages carry";

  EXPECT_NE(FImage->Find(kRtGroupIcon, std::string("MAINICON")), nullptr);
}

TEST_P(WindowsPackageTest, ExportsTheComponentUnitAndOnlyTheDesignPackageRegister) {
  // Itanium-mangled names put each part's length before it, so 7Pictavo9DSM_Entry is
  // Pictavo::DSM_Entry. No parameter types follow the E, so this is a variable.
  EXPECT_THAT(FImage->Exports(), Contains("_ZN7Pictavo9DSM_EntryE"));
  EXPECT_THAT(FImage->Exports(), Contains(::testing::StartsWith("_ZN7Pictavo8TPictavo")));
  EXPECT_THAT(FImage->Exports(), Contains(::testing::StartsWith("_ZN7Pictavo6TTwain")));
  if (DesignTime()) {
    EXPECT_THAT(FImage->Exports(), Contains("Register"));
  } else {
    EXPECT_THAT(FImage->Exports(), Not(Contains("Register")));
  }
  EXPECT_THAT(FImage->Imports(), Not(Contains(::testing::StrCaseEq("PPictavo.dll"))))
      << "a package must not need the run-time package";
}

INSTANTIATE_TEST_SUITE_P(Dlls, WindowsPackageTest,
                         ::testing::Values(TWindowsPackage{"PPictavo", kRunTimeDescription, Ide::pfRunOnly},
                                           TWindowsPackage{"PDPictavo", kDesignTimeDescription, Ide::pfDesignOnly}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Pictavo::Test
