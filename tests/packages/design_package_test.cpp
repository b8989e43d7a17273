// Loading the design-time package as the IDE does: the palette page, the glyph, the editor and
// a component dropped on a form being designed.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/framework/form_stream.h"
#include "platform/ide/form_designer.h"
#include "platform/ide/object_inspector.h"
#include "platform/ide/package_loader.h"
#include "tests/packages/package_expectations.h"
#include "tests/support/box_recorder.h"

namespace Pictavo::Ide {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Installs the real design-time package for each test and removes it afterwards. Tests that need a
// component call DropPictavo, which creates the designer. FormText uses that designer, so it must
// come after a drop.
class DesignPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    FPackage = TDesignPackage::Install(PackageFileName("PDPictavo"), error);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use FPackage
    // without checking it.
    ASSERT_NE(FPackage, nullptr) << error;
  }

  // A TPictavo dropped from the palette onto a new form, as the IDE creates it.
  TComponent& DropPictavo() {
    // Replaces the designer of an earlier drop together with its form and component. The reference
    // returned is therefore good until the next call.
    FDesigner = std::make_unique<TFormDesigner>();
    const TClassInfo* pictavo = FindPaletteClass("TPictavo");
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_NE(pictavo, nullptr);
    TComponent* component = pictavo == nullptr ? nullptr : FDesigner->CreateComponent(*pictavo);
    EXPECT_NE(component, nullptr);
    return *component;
  }

  std::string FormText() { return WriteComponentToText(FDesigner->Form()); }

  // Destroyed in reverse order: the form (whose components run the package's code), then the
  // package, then the recorder that answered the boxes.
  Pictavo::Test::BoxRecorder FBoxes;
  std::unique_ptr<TDesignPackage> FPackage;
  std::unique_ptr<TFormDesigner> FDesigner;
};

// The page must hold this one class and no other, and the glyph must be byte for byte the one in
// the repository.
TEST_F(DesignPackageTest, PutsTPictavoOnThePageVardelWithTheScannerGlyph) {
  EXPECT_THAT(PalettePages(), ElementsAre("Vardel"));
  const auto classes = PaletteClasses("Vardel");
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(classes[0]->ClassName, "TPictavo");
  // Compares pointers: the registry and the palette must refer to the same class description.
  EXPECT_EQ(GetClass("TPictavo"), classes[0]) << "form files must be able to name the class";
  EXPECT_THAT(FPackage->GlyphProblems(), IsEmpty());
  const auto glyph = PaletteGlyph(*classes[0]);
  ASSERT_TRUE(glyph.has_value());
  Pictavo::Test::ExpectScannerGlyph(glyph->Dib);
  EXPECT_EQ(glyph->Dib, Pictavo::Test::RepositoryGlyphDib());
}

TEST_F(DesignPackageTest, LoadsWithoutTheRunTimePackage) {
  // With RTLD_NOLOAD, dlopen loads nothing and returns a handle only for a library that is already
  // in the process, so null shows that it is absent.
  EXPECT_EQ(dlopen("libPPictavo.so", RTLD_LAZY | RTLD_NOLOAD), nullptr)
      << "installing PDPictavo brought PPictavo into the process";
  EXPECT_EQ(FPackage->Module().Description(), Pictavo::Test::kDesignTimeDescription);
}

TEST_F(DesignPackageTest, TheEditorHasTwoVerbsNamingTheVersionThenTheAuthor) {
  TComponent& pictavo = DropPictavo();
  const auto editor = GetComponentEditor(pictavo, FDesigner.get());
  EXPECT_EQ(editor->ClassName(), "TPictavoEditor");
  // The editor must be attached to the very component that was dropped, not to another instance.
  EXPECT_EQ(editor->Component(), &pictavo);
  ASSERT_EQ(editor->GetVerbCount(), 2);
  EXPECT_THAT(editor->GetVerb(0), AllOf(HasSubstr("TPictavo"), HasSubstr("2.10")));
  EXPECT_THAT(editor->GetVerb(1), AllOf(HasSubstr("Vardel"), Not(HasSubstr("2.10"))));
  // Valid indexes are 0 and 1. One below, one above and one far above must each give an empty
  // string and not an error.
  for (const int outside : {-1, 2, 100}) EXPECT_EQ(editor->GetVerb(outside), "") << outside;
}

// Compares the form's text, its modification count and its number of components around the calls.
// The count would reveal a change that was made and then undone, which the text alone cannot.
TEST_F(DesignPackageTest, ChoosingAVerbChangesNothingOnTheForm) {
  TComponent& pictavo = DropPictavo();
  const std::string before = FormText();
  const int modified = FDesigner->ModifiedCount();
  const auto editor = GetComponentEditor(pictavo, FDesigner.get());
  editor->ExecuteVerb(0);
  editor->ExecuteVerb(1);
  editor->Edit();  // a double click runs the first verb
  editor->Copy();
  EXPECT_EQ(FormText(), before);
  EXPECT_EQ(FDesigner->ModifiedCount(), modified);
  EXPECT_EQ(FDesigner->Form().ComponentCount(), 1);
  FBoxes.ExpectNone();
}

// A property and its value as the object inspector shows it.
struct TPropertyText {
  // Used both for the table of defaults and for the table of changes, where Text is the value to
  // be set.
  const char* Property;
  const char* Text;
};

// The settings a new component shows in the designer, and the identity it starts with.
constexpr TPropertyText kDefaults[] = {
    {"BDReduction", "bdrDefault"}, {"BitDepth", "bdDefault"},       {"FastUI", "True"},
    {"Indicators", "pctbDefault"}, {"LightPath", "lpDefault"},      {"orientation", "orDefault"},
    {"PixelFlavor", "pfDefault"},  {"PixelType", "ptDefault"},      {"Units", "pctuDefault"},
    {"XFerCount", "1"},            {"XRes", "0"},                   {"YRes", "0"},
    {"XFerMech", "xfDefault"},     {"Compression", "cpDefault"},
    {"Manufacturer", "Vardel"},    {"ProductFamily", "TSolvaneComponents"}, {"ProductName", "TPictavo"},
};
constexpr std::size_t kSettingCount = 14;  // the first fourteen; the identity strings follow

// The form file names no setting, but for `except`.
void ExpectNoSettingWritten(const std::string& form, std::string_view except = {}) {
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    // except is a string_view, so this compares the characters and not the pointers.
    if (kDefaults[i].Property == except) continue;
    // The added " =" makes the search look for an assignment. The bare name could also turn up
    // inside a value or a class name.
    EXPECT_THAT(form, Not(HasSubstr(std::string(kDefaults[i].Property) + " ="))) << form;
  }
}

TEST_F(DesignPackageTest, ANewComponentShowsTheDefaultsAndWritesNoSetting) {
  TComponent& pictavo = DropPictavo();
  EXPECT_TRUE(pictavo.ComponentState().Contains(csDesigning));
  // The designer numbers the name from the class without its T. Each drop starts with an empty
  // form, so the number is 1.
  EXPECT_EQ(pictavo.Name(), "Pictavo1");
  for (const TPropertyText& d : kDefaults) {
    const TPropInfo* property = FindPublishedProperty(pictavo.PublishedInfo(), d.Property);
    ASSERT_NE(property, nullptr) << d.Property;
    EXPECT_EQ(PropertyText(pictavo, *property), d.Text) << d.Property;
  }
  // The three identity strings lie outside this check, which covers the first twelve rows.
  ExpectNoSettingWritten(FormText());
  FBoxes.ExpectNone();
}

TEST_F(DesignPackageTest, ASettingIsWrittenOnceChangedAndAloneOfTheSettings) {
  constexpr TPropertyText kChanges[] = {
      {"BDReduction", "bdrNone"},  {"BitDepth", "bd8"},          {"FastUI", "False"},
      {"Indicators", "pctbTrue"},  {"LightPath", "lpReflective"}, {"orientation", "orRot90"},
      {"PixelFlavor", "pfVanilla"}, {"PixelType", "ptGray"},      {"Units", "pctuCentimeters"},
      {"XFerCount", "-1"},         {"XRes", "600"},              {"YRes", "-2"},
      {"XFerMech", "xfMemory"},     {"Compression", "cpGroup4"},
  };
  for (const TPropertyText& change : kChanges) {
    SCOPED_TRACE(change.Property);
    TComponent& pictavo = DropPictavo();
    const TSetOutcome outcome = SetPropertyText(pictavo, change.Property, change.Text);
    ASSERT_EQ(outcome.Result, TSetResult::Set) << outcome.Message;
    // Designing, the getter gives back the stored value; nothing asks a source.
    EXPECT_EQ(PropertyText(pictavo, *FindPublishedProperty(pictavo.PublishedInfo(), change.Property)), change.Text);
    const std::string form = FormText();
    EXPECT_THAT(form, HasSubstr("    " + std::string(change.Property) + " = " + change.Text + "\n"));
    ExpectNoSettingWritten(form, change.Property);
  }
  FBoxes.ExpectNone();
}

TEST_F(DesignPackageTest, ARefusedValueShowsItsBoxAndLeavesTheFormAlone) {
  struct TRefusal {
    const char* Property;
    const char* Value;
    const char* Message;
  };
  constexpr TRefusal kRefusals[] = {
      {"BitDepth", "bdUnknown", "Invalid BitDepth value."},
      {"BDReduction", "bdrUnknown", "Invalid BitDepthReduction type."},
      {"PixelFlavor", "pfUnknown", "Invalid property type."},
      {"Indicators", "pctbNotSupported", "Invalid property type."},
      {"XRes", "-1", "Invalid Resolution value."},
      {"Compression", "cpUnknown", "Invalid compression."},
  };
  TComponent& pictavo = DropPictavo();
  const std::string before = FormText();
  for (const TRefusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.Property);
    FBoxes.Clear();
    const TSetOutcome outcome = SetPropertyText(pictavo, refusal.Property, refusal.Value);
    EXPECT_EQ(outcome.Result, TSetResult::Refused);
    EXPECT_THAT(FBoxes.Texts(), ElementsAre(refusal.Message));
    EXPECT_EQ(FormText(), before);
  }
}

TEST_F(DesignPackageTest, TheInspectorRejectsWhatNoSetterCouldTake) {
  struct TBadInput {
    const char* Property;
    const char* Value;
    TSetResult Result;
  };
  constexpr TBadInput kInputs[] = {
      {"Gamma", "3", TSetResult::UnknownProperty}, {"BitDepth", "bd16", TSetResult::InvalidValue},
      {"XFerCount", "32768", TSetResult::InvalidValue}, {"XRes", "12abc", TSetResult::InvalidValue},
      {"FastUI", "yes", TSetResult::InvalidValue},      {"OnCapture", "Form1Capture", TSetResult::NotEditable},
      {"Name", "1st", TSetResult::InvalidValue},
  };
  TComponent& pictavo = DropPictavo();
  const std::string before = FormText();
  for (const TBadInput& input : kInputs) {
    const TSetOutcome outcome = SetPropertyText(pictavo, input.Property, input.Value);
    EXPECT_EQ(outcome.Result, input.Result) << input.Property << "=" << input.Value;
    EXPECT_THAT(outcome.Message, Not(IsEmpty()));
  }
  EXPECT_EQ(FormText(), before);
  FBoxes.ExpectNone();
}

// Does without the fixture because it has to remove the package itself and look at what is left.
TEST(DesignPackageLifetime, UninstallingTakesThePaletteEntriesAway) {
  std::string error;
  auto package = TDesignPackage::Install(PackageFileName("PDPictavo"), error);
  ASSERT_NE(package, nullptr) << error;
  // Points at a class description inside the package's module, so it must not be used after the
  // reset below. The checks there look things up by name.
  const TClassInfo* pictavo = FindPaletteClass("TPictavo");
  ASSERT_NE(pictavo, nullptr);
  ASSERT_NE(FindComponentEditorClass(*pictavo), nullptr);

  // A second install while the first is still held must fail, and must not disturb the entries of
  // the first.
  EXPECT_EQ(TDesignPackage::Install(PackageFileName("PDPictavo"), error), nullptr);
  EXPECT_THAT(error, HasSubstr("PDPictavo is already installed"));
  EXPECT_EQ(PaletteClasses("Vardel").size(), 1u) << "the refused second install added entries";

  package.reset();
  EXPECT_THAT(PalettePages(), IsEmpty());
  EXPECT_EQ(FindPaletteClass("TPictavo"), nullptr);
  EXPECT_EQ(GetClass("TPictavo"), nullptr) << "the class registry still names a class of an unloaded package";
}

}  // namespace
}  // namespace Pictavo::Ide
