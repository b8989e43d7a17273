// The resources the Linux design-time package embeds, found through its lookup export as the
// IDE finds them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ide/package_loader.h"
#include "tests/packages/package_expectations.h"

namespace Pictavo::Ide {
namespace {

using ::testing::ElementsAre;

// GoogleTest builds a new fixture for each test, so each one loads the module itself. A fatal
// failure in SetUp() skips the test body, which may therefore use FModule without a null check.
class EmbeddedResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    FModule = TPackageModule::Load(PackageFileName("PDPictavo"), error);
    ASSERT_NE(FModule, nullptr) << error;
  }
  // A missing resource is recorded as a failure and yields an empty span, so the test goes on to
  // its next checks. ASSERT cannot be used here because the method returns a value.
  std::span<const std::uint8_t> Resource(TResourceType type, std::string_view name) {
    const auto found = FModule->Resource(type, name);
    EXPECT_TRUE(found.has_value()) << name;
    return found.value_or(std::span<const std::uint8_t>());
  }
  std::unique_ptr<TPackageModule> FModule;
};

TEST_F(EmbeddedResourcesTest, CarriesTheVersionDescriptionAndPackageInformation) {
  Pictavo::Test::ExpectPackageVersion(Resource(TResourceType::Version, "#1"));
  Pictavo::Test::ExpectDescription(Resource(TResourceType::RCData, "DESCRIPTION"), Pictavo::Test::kDesignTimeDescription);
  const auto& info = FModule->PackageInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->Flags, pfDesignOnly);
  EXPECT_THAT(info->Requires, ElementsAre("vcl"));
  EXPECT_THAT(info->Contains, ElementsAre("Pictavo", "DPictavo", "PDPictavo"));
}

TEST_F(EmbeddedResourcesTest, FindsTheGlyphByClassNameInAnyCase) {
  const auto glyph = Resource(TResourceType::Bitmap, GlyphResourceName("TPictavo"));
  // Compares every byte, so the embedded bitmap must equal the repository file without its file
  // header.
  EXPECT_EQ(std::vector<std::uint8_t>(glyph.begin(), glyph.end()), Pictavo::Test::RepositoryGlyphDib());
  EXPECT_TRUE(FModule->Resource(TResourceType::Bitmap, "tpictavo").has_value());
  EXPECT_FALSE(FModule->Resource(TResourceType::RCData, "TPICTAVO").has_value()) << "the type must match too";
  EXPECT_FALSE(FModule->Resource(TResourceType::Bitmap, "TPICTAVO2").has_value());
}

TEST_F(EmbeddedResourcesTest, TheApplicationIconGroupNamesAn8Bit32PixelIcon) {
  const auto group = Resource(TResourceType::GroupIcon, "MAINICON");
  // A 6-byte group header plus one 14-byte entry. The assertion must come first, as the indexes
  // below run up to 19.
  ASSERT_EQ(group.size(), 6u + 14u);
  EXPECT_EQ(group[4], 1) << "one image";
  EXPECT_EQ(group[6], 32);
  EXPECT_EQ(group[7], 32);
  const int bits = group[12] | (group[13] << 8);
  EXPECT_EQ(bits, 8);
  // The entry ends with the icon's number, which becomes a lookup name: bytes 1, 0 give "#1".
  const int id = group[18] | (group[19] << 8);
  const auto icon = Resource(TResourceType::Icon, "#" + std::to_string(id));
  // Little-endian length of the icon data: bytes 0xA8, 0x08, 0, 0 would mean 0x8A8 = 2216.
  const std::uint32_t size = group[14] | (group[15] << 8) | (group[16] << 16) | (group[17] << 24);
  EXPECT_EQ(icon.size(), size) << "the group's size of the image is not the image's";
}

}  // namespace
}  // namespace Pictavo::Ide
