// TPictavo in form files: the published properties are written where they differ from their
// defaults, read back through the setters, and a refused value shows its box while loading.
#include "platform/framework/form_stream.h"
#include "tests/component/component_fixture.h"

namespace Pictavo::Test {
namespace {

// A form that publishes the handler its component's OnCapture names.
class TCaptureForm : public TForm {
 public:
  explicit TCaptureForm(TComponent* owner) : TForm(owner) {}
  // The body is empty because the handler is never called here; only its address and its owning
  // form matter when OnCapture is written, read back and compared.
  void PictavoCapture(TObject*) {}
  const TClassInfo& PublishedInfo() const override { return ClassInfo(); }
  static const TClassInfo& ClassInfo() {
    // The string is the name that ends up in the form text: OnCapture = PictavoCapture is written
    // from it and resolved through it again on reading, so it must match the expected text below.
    static constexpr TMethodInfo kMethods[] = {PublishedMethod<&TCaptureForm::PictavoCapture>("PictavoCapture")};
    static constexpr TClassInfo kInfo = PublishClass<TCaptureForm>("TCaptureForm", &TForm::ClassInfo, {}, kMethods);
    return kInfo;
  }
};

class FormFileTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // One source must exist before a form is read, because the round trip expects the loaded
    // component to have listed it at index 0.
    fake.AddSource("Flatbed");
  }
  static TOwned<TCaptureForm> NewForm() {
    TOwned<TCaptureForm> form(new TCaptureForm(nullptr));
    // The name appears in the first line of the expected texts, so the original and the copy need
    // the same one to produce equal text.
    form->SetName("Form1");
    return form;
  }
};

// No setter of a scan setting is called, so those properties still hold their defaults and stay
// out of the text. The three identity lines are written all the same.
TEST_F(FormFileTest, ANewComponentWritesOnlyItsIdentity) {
  auto form = NewForm();
  auto* pictavo = new TPictavo(form.get());
  pictavo->SetName("Pictavo1");
  form->SetDesigning(true);
  EXPECT_EQ(WriteComponentToText(*form),
            "object Form1: TCaptureForm\n"
            "  object Pictavo1: TPictavo\n"
            "    ProductFamily = 'TSolvaneComponents'\n"
            "    ProductName = 'TPictavo'\n"
            "    Manufacturer = 'Vardel'\n"
            "  end\n"
            "end\n");
}

TEST_F(FormFileTest, EveryChangedPropertyMakesTheRoundTrip) {
  auto form = NewForm();
  auto* pictavo = new TPictavo(form.get());
  pictavo->SetName("Pictavo1");
  form->SetDesigning(true);
  // The apostrophe exercises quoting: Scan'o has to be written as 'Scan''o', with the inner quote
  // doubled, and read back as a single one.
  pictavo->SetProductName("Scan'o");
  // The event is bound to this particular form, but the text holds just the method name; reading
  // has to bind it to the form being loaded.
  pictavo->SetOnCapture(TNotifyEvent::Of<&TCaptureForm::PictavoCapture>(form.get()));
  pictavo->SetBDReduction(bdrDiffusion);
  pictavo->SetBitDepth(bd8);
  pictavo->SetFastUI(false);
  pictavo->SetIndicators(pctbFalse);
  pictavo->SetLightPath(lpTransmissive);
  pictavo->SetOrientation(orRot90);
  pictavo->SetPixelFlavor(pfVanilla);
  pictavo->SetPixelType(ptGray);
  pictavo->SetUnits(pctuCentimeters);
  pictavo->SetXFerCount(-1);
  pictavo->SetXRes(300);
  // Negative values are not refused across the board: -2 is accepted here as a resolution, while
  // the last test shows -1 refused for XRes.
  pictavo->SetYRes(-2);
  const std::string text = WriteComponentToText(*form);
  // The whole text is compared, so the order of the properties and the exact spelling of their
  // names, such as the lower-case orientation, are fixed by this test.
  EXPECT_EQ(text,
            "object Form1: TCaptureForm\n"
            "  object Pictavo1: TPictavo\n"
            "    ProductFamily = 'TSolvaneComponents'\n"
            "    ProductName = 'Scan''o'\n"
            "    Manufacturer = 'Vardel'\n"
            "    OnCapture = PictavoCapture\n"
            "    BDReduction = bdrDiffusion\n"
            "    BitDepth = bd8\n"
            "    FastUI = False\n"
            "    Indicators = pctbFalse\n"
            "    LightPath = lpTransmissive\n"
            "    orientation = orRot90\n"
            "    PixelFlavor = pfVanilla\n"
            "    PixelType = ptGray\n"
            "    Units = pctuCentimeters\n"
            "    XFerCount = -1\n"
            "    XRes = 300\n"
            "    YRes = -2\n"
            "  end\n"
            "end\n");

  auto copy = NewForm();
  // The form already exists and is filled in place: the object line for Form1 applies to it, and
  // the nested object becomes a new component that it owns.
  ReadComponentsFromText(text, *copy);
  ASSERT_EQ(copy->ComponentCount(), 1);
  auto* read = dynamic_cast<TPictavo*>(copy->Components(0));
  ASSERT_NE(read, nullptr);
  // Equality covers the bound object as well as the method, so an event still pointing at the
  // first form would fail here.
  EXPECT_EQ(read->OnCapture(), TNotifyEvent::Of<&TCaptureForm::PictavoCapture>(copy.get()));
  // Loaded listed the sources once and left no engine behind.
  EXPECT_EQ(fake.Count(DG_CONTROL, DAT_PARENT, MSG_OPENDSM), 1);
  EXPECT_EQ(read->GetSource(0), "Flatbed");
  EXPECT_EQ(Application->OnMessage, baseHook.Event());
  // Designing is turned on only after the reading, so the load goes through its normal course, and
  // before the writing, as for the first form.
  copy->SetDesigning(true);
  // Writing the copy must give the same text, which checks every property at once: a value lost or
  // altered by its setter would change a line.
  EXPECT_EQ(WriteComponentToText(*copy), text);
  boxes.ExpectNone();
}

// The document settings are published after the settings of earlier versions, whose form
// files therefore read and write as they did; changed, they make the round trip too.
TEST_F(FormFileTest, TheDocumentSettingsMakeTheRoundTrip) {
  auto form = NewForm();
  auto* pictavo = new TPictavo(form.get());
  pictavo->SetName("Pictavo1");
  form->SetDesigning(true);
  // An older setting is included so that the text also shows its place ahead of the document
  // settings.
  pictavo->SetXRes(300);
  pictavo->SetFeederEnabled(pctbTrue);
  pictavo->SetAutoFeed(pctbFalse);
  pictavo->SetDuplexEnabled(pctbTrue);
  pictavo->SetPaperSize(psA4);
  pictavo->SetBrightness(-250);
  // Zero is a real setting here, not the unset state: Contrast = 0 is written, whereas an
  // untouched component writes no Contrast line.
  pictavo->SetContrast(0);
  pictavo->SetThreshold(128);
  pictavo->SetRotation(180);
  const std::string text = WriteComponentToText(*form);
  EXPECT_EQ(text,
            "object Form1: TCaptureForm\n"
            "  object Pictavo1: TPictavo\n"
            "    ProductFamily = 'TSolvaneComponents'\n"
            "    ProductName = 'TPictavo'\n"
            "    Manufacturer = 'Vardel'\n"
            "    XRes = 300\n"
            "    FeederEnabled = pctbTrue\n"
            "    AutoFeed = pctbFalse\n"
            "    DuplexEnabled = pctbTrue\n"
            "    PaperSize = psA4\n"
            "    Brightness = -250\n"
            "    Contrast = 0\n"
            "    Threshold = 128\n"
            "    Rotation = 180\n"
            "  end\n"
            "end\n");
  auto copy = NewForm();
  ReadComponentsFromText(text, *copy);
  ASSERT_EQ(copy->ComponentCount(), 1);
  auto* read = dynamic_cast<TPictavo*>(copy->Components(0));
  ASSERT_NE(read, nullptr);
  copy->SetDesigning(true);
  EXPECT_EQ(read->GetPaperSize(), psA4);
  EXPECT_EQ(read->GetBrightness(), -250);
  EXPECT_EQ(WriteComponentToText(*copy), text);
  boxes.ExpectNone();
}

TEST_F(FormFileTest, ARefusedValueShowsItsBoxWhileLoadingAndKeepsTheField) {
  auto form = NewForm();
  // A good value stands between two bad ones, so the test also shows that loading goes on after a
  // refusal: BitDepth is refused, PixelType is taken, XRes is refused.
  ReadComponentsFromText(
      "object Form1: TCaptureForm\n"
      "  object Pictavo1: TPictavo\n"
      "    BitDepth = bdUnknown\n"
      "    PixelType = ptRGB\n"
      "    XRes = -1\n"
      "  end\n"
      "end\n",
      *form);
  // The boxes come in the order of the lines in the text, and the one for XRes speaks of
  // Resolution rather than naming the property.
  EXPECT_THAT(boxes.Texts(), ::testing::ElementsAre("Invalid BitDepth value.", "Invalid Resolution value."));
  auto* read = dynamic_cast<TPictavo*>(form->FindComponent("Pictavo1"));
  ASSERT_NE(read, nullptr);
  form->SetDesigning(true);
  EXPECT_EQ(read->GetBitDepth(), bdDefault);
  EXPECT_EQ(read->GetPixelType(), ptRGB);
  // Zero is what the field held before the refused -1 was read, so the refusal left it alone.
  EXPECT_EQ(read->GetXRes(), 0);
}

}  // namespace
}  // namespace Pictavo::Test
