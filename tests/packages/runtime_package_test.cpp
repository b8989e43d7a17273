// The run-time package as applications get it: its embedded resources, found through its
// lookup export, and no Register (the IDE refuses to install it).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ide/package_loader.h"
#include "tests/packages/package_expectations.h"

namespace Pictavo::Ide {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Loads the built PPictavo module, compares its embedded resources, parsed package info and
// exports with the shared expectations, then checks that the design-package installer turns the
// same file away. The error string filled by Load and Install carries the reason, so it is printed
// with the assertion or matched itself.
TEST(RunTimePackage, CarriesItsResources) {
  std::string error;
  const auto module = TPackageModule::Load(PackageFileName("PPictavo"), error);
  ASSERT_NE(module, nullptr) << error;
  EXPECT_EQ(module->Description(), Pictavo::Test::kRunTimeDescription);
  const auto description = module->Resource(TResourceType::RCData, "DESCRIPTION");
  ASSERT_TRUE(description.has_value());
  Pictavo::Test::ExpectDescription(*description, Pictavo::Test::kRunTimeDescription);
  const auto version = module->Resource(TResourceType::Version, "#1");
  ASSERT_TRUE(version.has_value());
  Pictavo::Test::ExpectPackageVersion(*version);
  ASSERT_TRUE(module->PackageInfo().has_value());
  EXPECT_EQ(module->PackageInfo()->Flags, pfRunOnly);
  EXPECT_THAT(module->PackageInfo()->Requires, ElementsAre("vcl"));
  EXPECT_THAT(module->PackageInfo()->Contains, ElementsAre("PPictavo", "Pictavo"));
  const auto glyph = module->Resource(TResourceType::Bitmap, "TPICTAVO");
  ASSERT_TRUE(glyph.has_value());
  Pictavo::Test::ExpectScannerGlyph(*glyph);
  EXPECT_TRUE(module->Resource(TResourceType::GroupIcon, "MAINICON").has_value());
  // GetProcAddress gives null when a module has no such export, so null is the passing result
  // here.
  EXPECT_EQ(GetProcAddress(module->Module(), "Register"), nullptr);
}

TEST(RunTimePackage, IsNotInstalledAsADesignPackage) {
  std::string error;
  EXPECT_EQ(TDesignPackage::Install(PackageFileName("PPictavo"), error), nullptr);
  EXPECT_THAT(error, HasSubstr("PPictavo is a run-time only package and cannot be installed."));
  // The refusal must leave the palette empty: a page here would mean that something was registered
  // before the package was turned away.
  EXPECT_THAT(PalettePages(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace Pictavo::Ide
