// The package loader against packages that are broken in one way each. The packages are
// in-process modules (Pictavo::Win32::RegisterModule) whose exports the test decides.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ide/package_loader.h"
#include "tests/support/win32_test_hooks.h"
#include "tests/packages/package_expectations.h"

namespace Pictavo::Ide {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The component the fake package puts on the palette. It publishes nothing of its own, since these
// tests look at its registration and its glyph alone.
class TFakeWidget : public TComponent {
 public:
  using TComponent::TComponent;
  const TClassInfo& PublishedInfo() const override { return ClassInfo(); }
  static const TClassInfo& ClassInfo() {
    static constexpr TClassInfo kInfo = PublishClass<TFakeWidget>("TFakeWidget", &TComponent::ClassInfo, {});
    return kInfo;
  }
};

class TFakeEditor : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
};

// Good is the repository's glyph as it is, Truncated is the same without its last byte, and
// Missing adds no bitmap resource.
enum class TGlyphKind { Good, Truncated, Missing };

// What the fake package is made of in one case.
struct TFakeCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // or underscores.
  const char* Title;
  std::optional<std::uint32_t> Flags;  // nullopt: no PACKAGEINFO resource
  bool ExportsRegister;
  bool RegisterThrows;
  TGlyphKind Glyph;
  const char* Error;         // expected in the install error; null when it installs
  const char* GlyphProblem;  // expected among GlyphProblems when it installs
};

// The fake package's resources and behaviour for the running case.
struct TFakeState {
  // Points at the running test's parameter and is set in SetUp. The state is global because the
  // package's exports are plain functions, which cannot carry any data of their own.
  const TFakeCase* Case = nullptr;
  // Owns the bytes that the entries of Table point into, so it must not change while the table is
  // in use.
  std::vector<std::vector<std::uint8_t>> Bytes;
  std::vector<TPackageResource> Table;
} gFake;

// Stands for the package's Register procedure. It throws after both registrations and not before,
// so the loader has something to take back when the call fails.
void FakeRegister() {
  const TClassInfo* const classes[] = {&TFakeWidget::ClassInfo()};
  RegisterComponents("Fakes", classes);
  RegisterComponentEditor(TFakeWidget::ClassInfo(), EditorClass<TFakeEditor>("TFakeEditor"));
  if (gFake.Case->RegisterThrows) throw EComponentError("the fake's Register broke halfway");
}

// The lookup that the package exports. It searches the table built for the running case, so a
// resource left out in SetUp is simply not found.
const TPackageResource* FakeFindResource(std::uint16_t type, const char* name) {
  return FindInResourceTable(gFake.Table, type, name);
}

// The bytes are moved into gFake first and the entry then points at the stored copy. Pointing at
// the parameter would leave a dangling pointer when the function returns.
void AddResource(TResourceType type, const char* name, std::vector<std::uint8_t> bytes) {
  gFake.Bytes.push_back(std::move(bytes));
  gFake.Table.push_back({static_cast<std::uint16_t>(type), name, gFake.Bytes.back().data(),
                         static_cast<std::uint32_t>(gFake.Bytes.back().size())});
}

constexpr const char* kModule = "FakePackage.dll";

// Builds a package from the case's description before each test and registers it as a module, so
// that the loader can open it by file name without a file on disk.
class PackageLoaderTest : public ::testing::TestWithParam<TFakeCase> {
 protected:
  void SetUp() override {
    const TFakeCase& c = GetParam();
    // Clears what the previous case left, since the state is global and the table would otherwise
    // keep growing from case to case.
    gFake = {};
    gFake.Case = &c;
    gFake.Bytes.reserve(4);  // the table points into these vectors: no reallocation
    if (c.Flags) {
      // Twelve bytes with the flags in the first and zeros in the rest. The cast keeps the low
      // eight bits of the flags.
      std::vector<std::uint8_t> info = {static_cast<std::uint8_t>(*c.Flags), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      AddResource(TResourceType::RCData, "PACKAGEINFO", info);
    }
    std::vector<std::uint8_t> glyph = Pictavo::Test::RepositoryGlyphDib();
    // One byte short is the smallest possible damage, so the loader's size check has to be exact
    // to notice it.
    if (c.Glyph == TGlyphKind::Truncated) glyph.resize(glyph.size() - 1);
    if (c.Glyph != TGlyphKind::Missing) AddResource(TResourceType::Bitmap, "TFAKEWIDGET", glyph);
    // This export is there in every case. Its name is the module's name without the extension,
    // followed by _FindResource.
    Win32::ModuleExports exports = {{"FakePackage_FindResource", reinterpret_cast<FARPROC>(&FakeFindResource)}};
    if (c.ExportsRegister) exports.emplace_back("Register", reinterpret_cast<FARPROC>(&FakeRegister));
    Win32::RegisterModule(kModule, std::move(exports));
  }
  // The installed package is a local of the test body, so it has been released by the time the
  // module is withdrawn, even if an assertion ended the body early.
  void TearDown() override { Win32::UnregisterModule(kModule); }
};

// Follows one of two paths by c.Error. Where it is set, the install must return null with that
// text. Otherwise the package must work and is then uninstalled. The checks at the end are the
// same for both.
TEST_P(PackageLoaderTest, InstallsOrRefusesLeavingNothingBehind) {
  const TFakeCase& c = GetParam();
  std::string error;
  auto package = TDesignPackage::Install(kModule, error);
  // A damaged or absent glyph does not belong here: such a package still installs, and the trouble
  // is reported through GlyphProblems.
  if (c.Error != nullptr) {
    EXPECT_EQ(package, nullptr);
    EXPECT_THAT(error, HasSubstr(c.Error));
  } else {
    ASSERT_NE(package, nullptr) << error;
    ASSERT_NE(FindPaletteClass("TFakeWidget"), nullptr);
    EXPECT_EQ(FindComponentEditorClass(TFakeWidget::ClassInfo())->ClassName, "TFakeEditor");
    const bool hasGlyph = PaletteGlyph(TFakeWidget::ClassInfo()).has_value();
    if (c.GlyphProblem == nullptr) {
      EXPECT_TRUE(hasGlyph);
      EXPECT_THAT(package->GlyphProblems(), IsEmpty());
    } else {
      // The class stays on the palette without a picture, and exactly one problem is reported for
      // it.
      EXPECT_FALSE(hasGlyph);
      EXPECT_THAT(package->GlyphProblems(), ::testing::ElementsAre(HasSubstr(c.GlyphProblem)));
    }
    package.reset();
  }
  // Refused or uninstalled: no entry, no registered class, no loaded module is left.
  EXPECT_EQ(FindPaletteClass("TFakeWidget"), nullptr);
  // Asked separately from the palette because the class registry, the editors and the palette
  // pages are each filled by the install and could each be left with an entry.
  EXPECT_EQ(GetClass("TFakeWidget"), nullptr);
  EXPECT_EQ(FindComponentEditorClass(TFakeWidget::ClassInfo()), nullptr);
  EXPECT_THAT(PalettePages(), IsEmpty());
  // Zero shows that each load of the module was matched by an unload, also when Register threw
  // halfway.
  EXPECT_EQ(Win32::ModuleLoadCount(kModule), 0);
}

// Sound is the reference, and each other row differs from it in one respect. An Error marks a case
// that must be refused, and a GlyphProblem marks one that installs with a complaint.
constexpr TFakeCase kCases[] = {
    {"Sound", pfDesignOnly, true, false, TGlyphKind::Good, nullptr, nullptr},
    {"RunTimeOnly", pfRunOnly, true, false, TGlyphKind::Good, "is a run-time only package", nullptr},
    {"NoPackageInfo", std::nullopt, true, false, TGlyphKind::Good, "is not a package", nullptr},
    {"NoRegister", pfDesignOnly, false, false, TGlyphKind::Good, "has no Register procedure", nullptr},
    {"RegisterThrows", pfDesignOnly, true, true, TGlyphKind::Good, "the fake's Register broke halfway", nullptr},
    {"TruncatedGlyph", pfDesignOnly, true, false, TGlyphKind::Truncated, nullptr,
     "TFakeWidget: shorter than its colour table and rows"},
    {"NoGlyph", pfDesignOnly, true, false, TGlyphKind::Missing, nullptr, "no bitmap resource TFAKEWIDGET"},
};
INSTANTIATE_TEST_SUITE_P(FakePackages, PackageLoaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Title); });

TEST(PackageLoader, ReportsAPackageThatIsNotThere) {
  std::string error;
  EXPECT_EQ(TDesignPackage::Install("/nonexistent/libNoSuchPackage.so", error), nullptr);
  // Compared as a whole and not in part, so the exact wording, including the path as it was given,
  // is fixed here.
  EXPECT_EQ(error, "Package /nonexistent/libNoSuchPackage.so not found, or it cannot be loaded.");
}

}  // namespace
}  // namespace Pictavo::Ide
