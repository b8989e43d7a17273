// ReadComponentsFromText: filling and creating components, the setters' behaviour while
// loading, round trips, and the errors for bad input.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "box_recorder.h"
#include "platform/framework/form_stream.h"
#include "stream_test_classes.h"

namespace {

// The fixture holds a form named Form1 that already owns one widget, Existing. A read can
// therefore be checked both for filling a component that is there and for creating one that is
// not.
class FormReaderTest : public ::testing::Test {
 protected:
  TOwned<TTestForm> form{new TTestForm(nullptr)};
  // Declared after form because its initializer passes form.get() as the owner. The form owns the
  // widget from then on, so no test deletes it.
  TWidget* existing = new TWidget(form.get());
  BoxRecorder boxes;
  FormReaderTest() {
    form->SetName("Form1");
    existing->SetName("Existing");
    // loadedOrder is a static member shared by the tests of this process. Without the clear, names
    // pushed by an earlier test would stand in front of this test's own.
    TWidget::loadedOrder.clear();
  }
  // Gives null both when the form has no component of that name and when the component is not a
  // TWidget, so callers check the result before using it.
  TWidget* Widget(std::string_view name) const { return dynamic_cast<TWidget*>(form->FindComponent(name)); }
};

// Reads two top-level objects. Existing matches a component by name and is filled in place, while
// Made and its nested Inner have no match and are created.
TEST_F(FormReaderTest, FillsExistingComponentsAndCreatesTheOthers) {
  ReadComponentsFromText(
      "object Existing: TWidget\n"
      "  Count = 5\n"
      "  OnChange = WidgetChange\n"
      "end\n"
      "object Made: TWidget\n"
      "  Caption = 'new'\n"
      "  OnValue = widgetvalue\n"  // names compare without regard to case
      "  object Inner: TWidget\n"
      "    Mode = mdOn\n"
      "  end\n"
      "end\n",
      *form);
  EXPECT_EQ(existing->Count(), 5);
  // Two and not three: the form owns Existing and Made, and Inner belongs to Made because its
  // object is nested there.
  ASSERT_EQ(form->ComponentCount(), 2);
  TWidget* made = Widget("Made");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Owner(), form.get());
  EXPECT_EQ(made->FCaption, "new");
  ASSERT_EQ(made->ComponentCount(), 1);
  auto* inner = dynamic_cast<TWidget*>(made->Components(0));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Name(), "Inner");
  EXPECT_EQ(inner->Mode(), mdOn);

  // The handlers are the form's methods, called on the form.
  ASSERT_TRUE(existing->FOnChange);
  // Firing the event shows what it is bound to: WidgetChange pushes its sender on the form's
  // changes, so the list must hold exactly this widget.
  existing->FOnChange(existing);
  EXPECT_EQ(form->changes, (std::vector<TObject*>{existing}));
  ASSERT_TRUE(made->FOnValue);
  made->FOnValue(made, 9);
  EXPECT_EQ(form->values, (std::vector<int>{9}));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Each object sets Count because SetCount is what records in FLoadingSeen whether csLoading was
// set at that moment. Loaded counts its own calls and appends the name to loadedOrder, which gives
// the order across components.
TEST_F(FormReaderTest, SettersRunWhileLoadingAndLoadedFollowsOncePerComponentInOrder) {
  ReadComponentsFromText(
      "object Existing: TWidget\n  Count = 2\nend\n"
      "object Second: TWidget\n  Count = 3\nend\n",
      *form);
  TWidget* second = Widget("Second");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(existing->FLoadingSeen);
  EXPECT_TRUE(second->FLoadingSeen);
  // The flag must be seen by the setters and yet be gone once the read returns, so it is checked
  // both through FLoadingSeen and on the component afterwards.
  EXPECT_FALSE(existing->ComponentState().Contains(csLoading));
  EXPECT_FALSE(second->ComponentState().Contains(csLoading));
  EXPECT_EQ(existing->loadedCalls, 1);
  EXPECT_EQ(second->loadedCalls, 1);
  EXPECT_EQ(TWidget::loadedOrder, (std::vector<std::string>{"Existing", "Second"}));
}

// SetCount answers -1 with a message box and a plain return, not an exception. To the reader that
// is no error, so the next property is still assigned.
TEST_F(FormReaderTest, ARefusedValueShowsItsBoxAndTheFieldKeepsItsValue) {
  ReadComponentsFromText("object Existing: TWidget\n  Count = -1\n  Caption = 'after'\nend\n", *form);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Invalid Count value.");
  EXPECT_EQ(boxes.boxes[0].caption, "Error");
  // 1 is the initial value of FCount, which SetCount leaves alone when it refuses.
  EXPECT_EQ(existing->Count(), 1);
  EXPECT_EQ(existing->FCaption, "after");  // reading went on
}

// Covers a doubled quote, decimal and hexadecimal character codes, and a + that joins pieces on
// one line or across a line break. The lines end in CR LF here, unlike in the other tests.
TEST_F(FormReaderTest, StringsJoinPiecesCodesAndContinuationLines) {
  ReadComponentsFromText(
      "object Existing: TWidget\r\n"
      "  Caption = 'a''b'#9#$41 +\r\n"
      "    'c' + #0'd'\r\n"
      "end\r\n",
      *form);
  // The pieces give a, quote, b, tab (#9), A ($41 is 65), c, NUL (#0) and d, which makes 8 bytes.
  // The length is passed because a string built from the bare literal would stop at the NUL.
  EXPECT_EQ(existing->FCaption, std::string("a'b\tAc\0d", 8));
}

// When the outermost object has the root's class, its properties go to the root itself and the
// objects inside it become the root's components. The form starts empty here, so Existing is
// created.
TEST_F(FormReaderTest, TheRootsOwnObjectDescribesTheRoot) {
  TOwned<TTestForm> fresh(new TTestForm(nullptr));
  ReadComponentsFromText(
      "object MainForm: TTestForm\n"
      "  Tag = 3\n"
      "  object Existing: TWidget\n"
      "    OnChange = WidgetChange\n"
      "  end\n"
      "end\n",
      *fresh);
  EXPECT_EQ(fresh->Name(), "MainForm");
  EXPECT_EQ(fresh->Tag(), 3);
  ReadComponentsFromText("object TTestForm\n  Tag = 4\nend\n", *fresh);  // unnamed: the name stays
  EXPECT_EQ(fresh->Name(), "MainForm");
  EXPECT_EQ(fresh->Tag(), 4);
  // Still one component: the second text names no child, and reading it neither removed nor
  // duplicated the widget made by the first.
  ASSERT_EQ(fresh->ComponentCount(), 1);
  auto* widget = dynamic_cast<TWidget*>(fresh->Components(0));
  ASSERT_NE(widget, nullptr);
  // The handler name was looked up on the form being read, so the call lands in fresh's list and
  // not in that of the fixture's form.
  widget->FOnChange(widget);
  EXPECT_EQ(fresh->changes.size(), 1u);
}

// Writes a form with values at the edges of their types, reads the text into an empty form and
// compares the two in two ways: as text, and field by field.
TEST_F(FormReaderTest, WritingAndReadingBackGivesTheSameValues) {
  existing->SetTag(-99);
  existing->FCaption = "quote ' and bytes";
  // Appends the byte values 1 to 255, so quotes, control characters, line breaks and bytes above
  // 127 all have to survive the string syntax.
  for (int c = 1; c < 256; ++c) existing->FCaption += static_cast<char>(c);
  existing->SetCount(32767);
  existing->SetLimit(2147483647);
  existing->FEnabled = false;
  existing->SetMode(mdAuto);
  existing->FOnChange = TNotifyEvent::Of<&TTestForm::WidgetChange>(form.get());
  TWidget* second = new TWidget(form.get());
  second->SetName("Second");
  second->FOnValue = TValueEvent::Of<&TTestForm::WidgetValue>(form.get());
  const std::string text = WriteComponentToText(*form);

  TOwned<TTestForm> copy(new TTestForm(nullptr));
  ReadComponentsFromText(text, *copy);
  // Equal text covers everything the writer puts out, including the second widget. It cannot show
  // a value that the writer itself left out, which is why the fields are compared as well.
  EXPECT_EQ(WriteComponentToText(*copy), text);
  auto* read = dynamic_cast<TWidget*>(copy->FindComponent("Existing"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Tag(), -99);
  EXPECT_EQ(read->FCaption, existing->FCaption);
  EXPECT_EQ(read->Count(), 32767);
  EXPECT_EQ(read->Limit(), 2147483647);
  EXPECT_FALSE(read->FEnabled);
  EXPECT_EQ(read->Mode(), mdAuto);
  // The closure must be bound to copy. One still bound to the original form would have the right
  // method but the wrong object.
  EXPECT_EQ(read->FOnChange, TNotifyEvent::Of<&TTestForm::WidgetChange>(copy.get()));
}

// ---- Bad input -------------------------------------------------------------------------

struct BadInput {
  // Also the source of the test's name, so two rows must not become equal once their punctuation
  // is replaced.
  const char* what;
  const char* text;
  // Counted from 1 within this row's text alone. The test adds the lines of the valid objects it
  // puts in front.
  int line;
  const char* property;  // "" when the error is not about a property
  const char* message;   // a part of the message
};

constexpr BadInput kBadInputs[] = {
    {"unknown property", "object Existing: TWidget\n  Count = 2\n  Colour = 3\nend\n", 3, "Colour", "unknown property"},
    {"dotted property", "object Existing: TWidget\n  Font.Name = 'x'\nend\n", 2, "Font.Name", "unknown property"},
    {"string for integer", "object Existing: TWidget\n  Count = '2'\nend\n", 2, "Count", "an integer is expected"},
    {"integer for enum", "object Existing: TWidget\n  Mode = 1\nend\n", 2, "Mode", "a member name is expected"},
    {"identifier for string", "object Existing: TWidget\n  Caption = abc\nend\n", 2, "Caption", "a string is expected"},
    {"float for integer", "object Existing: TWidget\n  Limit = 1.5\nend\n", 2, "Limit", "floating-point"},
    {"set for boolean", "object Existing: TWidget\n  Enabled = [a]\nend\n", 2, "Enabled", "True or False"},
    {"bad boolean", "object Existing: TWidget\n  Enabled = Yes\nend\n", 2, "Enabled", "True or False"},
    {"unknown member", "object Existing: TWidget\n  Mode = mdFast\nend\n", 2, "Mode", "mdOff, mdOn, mdAuto"},
    {"int16 out of range", "object Existing: TWidget\n  Count = 32768\nend\n", 2, "Count", "out of range (-32768..32767)"},
    {"int32 out of range", "object Existing: TWidget\n  Limit = -2147483649\nend\n", 2, "Limit", "-2147483649 is out of range"},
    {"beyond 64 bits", "object Existing: TWidget\n  Limit = 99999999999999999999\nend\n", 2, "Limit", "out of range"},
    {"unknown handler", "object Existing: TWidget\n  OnChange = Nowhere\nend\n", 2, "OnChange", "Nowhere"},
    {"handler of another type", "object Existing: TWidget\n  OnChange = WidgetValue\nend\n", 2, "OnChange",
     "does not fit"},
    {"unterminated object", "object Existing: TWidget\n  Count = 2\n  object Inner: TWidget\n  end\n", 1, "",
     "not terminated"},
    {"unterminated string", "object Existing: TWidget\n  Caption = 'abc\nend\n", 2, "Caption", "unterminated string"},
    {"character code too big", "object Existing: TWidget\n  Caption = #300\nend\n", 2, "Caption", "out of range"},
    {"missing '='", "object Existing: TWidget\n  Count 2\nend\n", 2, "Count", "'=' is expected"},
    {"missing value", "object Existing: TWidget\n  Count =\nend\n", 2, "Count", "a value is expected"},
    {"unknown class", "object Gadget1: TGadget\nend\n", 1, "", "TGadget is not registered"},
    {"class that cannot be made", "object Part1: TFixedPart\nend\n", 1, "", "cannot be created"},
    {"existing of another class", "object Existing: TFixedPart\nend\n", 1, "", "is a TWidget, not a TFixedPart"},
    {"name twice", "object A: TWidget\nend\nobject a: TWidget\nend\n", 3, "", "appears twice"},
    {"bad name", "object A.B: TWidget\nend\n", 1, "", "not a valid component name"},
    {"no object keyword", "thing Existing: TWidget\nend\n", 1, "", "\"object\" is expected"},
    {"bad character", "object Existing: TWidget\n  Count = @\nend\n", 2, "Count", "unexpected character"},
};

// Joins the fixture with gtest's parameter interface, so the test body has form and existing as
// well as GetParam().
class FormReaderBadInputTest : public FormReaderTest, public ::testing::WithParamInterface<BadInput> {};

// The valid objects in front are what make the last checks meaningful: had the reader applied
// anything before it had seen the whole text, Before would exist and the form's Tag would be 5.
TEST_P(FormReaderBadInputTest, RaisesEReadErrorNamingLineAndPropertyAndChangesNothing) {
  const BadInput& c = GetParam();
  // Valid objects before the bad one, a new component and the root itself: nothing of them
  // may be applied either.
  const std::string text = "object Before: TWidget\n  Caption = 'x'\nend\nobject Form1: TTestForm\n  Tag = 5\nend\n";
  const int shift = 6;
  try {
    ReadComponentsFromText(text + c.text, *form);
    FAIL() << "no EReadError";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Line(), c.line + shift) << e.what();
    EXPECT_EQ(e.PropertyName(), c.property) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind("Line " + std::to_string(c.line + shift) + ": ", 0), 0u) << e.what();
  }
  // The one component is Existing. The checks below show that its Count is still the initial 1,
  // although some rows have a valid Count line before the bad one.
  EXPECT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(form->Tag(), 0);
  EXPECT_EQ(existing->Count(), 1);
  EXPECT_FALSE(existing->ComponentState().Contains(csLoading));
  EXPECT_EQ(existing->loadedCalls, 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FormReaderBadInputTest, ::testing::ValuesIn(kBadInputs), [](const auto& info) {
  std::string name;
  // gtest accepts letters, digits and underscores in these names, so the rest is replaced:
  // "missing '='" becomes "missing____". The cast is needed because isalnum is undefined for
  // negative char values.
  for (const char* p = info.param.what; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// Mangled form files, made by a fixed sequence of random edits of a good one: each is read
// or refused with EReadError, never anything else (and, under the sanitizers, no bad access).
TEST_F(FormReaderTest, MangledInputIsReadOrRefusedWithEReadErrorOnly) {
  // The starting text touches many parts of the syntax, such as a root object, a nested one, a
  // joined string, a hexadecimal number, a member name and a handler, so that edits can hit each
  // of them.
  const std::string good =
      "object Form1: TTestForm\n  Tag = -3\n  object Existing: TWidget\n    Caption = 'a''b'#13 +\n"
      "      'c'\n    Count = $7F\n    Mode = mdOn\n    OnChange = WidgetChange\n  end\nend\n";
  // Mostly characters that mean something in a form file, so that edits tend to produce near
  // misses and not plain noise, plus the bytes 1 and 255.
  const std::string alphabet = "'#$+-=:[]{}.0123456789 \n\rabcendobjectTrueFalse\x01\xff";
  // The standard fixes the output of mt19937 for a given seed, so a failing round can be repeated
  // exactly.
  std::mt19937 random(20240611);
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = good;
    const int edits = 1 + static_cast<int>(random() % 4);
    // The emptiness check matters because erasing can use up the text, and the modulo by its size
    // below would then divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        // at is below the size, and erase stops at the end of the string when fewer characters are
        // left than asked for.
        case 0: text.erase(at, 1 + random() % 3); break;
        case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        default: text[at] = alphabet[random() % alphabet.size()]; break;
      }
    }
    // A new form for each round, so that nothing read from an earlier text can affect this one.
    TOwned<TTestForm> target(new TTestForm(nullptr));
    try {
      ReadComponentsFromText(text, *target);
    } catch (const EReadError& e) {
      ++refused;
      EXPECT_GE(e.Line(), 1) << text;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not an EReadError: " << e.what() << "\n" << text;
    }
    // Runs after a refusal too: whichever way the read ended, no component directly on the form
    // may still be marked as loading.
    for (int i = 0; i < target->ComponentCount(); ++i) {
      EXPECT_FALSE(target->Components(i)->ComponentState().Contains(csLoading));
    }
  }
  // Keeps the test honest: if most edits were harmless, the 3000 rounds would say little about how
  // errors are handled.
  EXPECT_GT(refused, 1000);  // the edits do break most files
}

// A setter that raises can only be met while assigning: what was created goes, the rest stays
// as assigned, and nothing is left loading.
TEST_F(FormReaderTest, ASetterThatRaisesStopsTheReadCleanly) {
  try {
    ReadComponentsFromText(
        "object Existing: TWidget\n  Count = 4\nend\n"
        "object Made: TWidget\n  Count = 6\n  object Inner: TWidget\n  end\nend\n"
        "object Unlucky: TWidget\n  Limit = 13\nend\n",
        *form);
    FAIL() << "no EReadError";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Line(), 10);
    EXPECT_EQ(e.PropertyName(), "Limit");
    // SetLimit raises ERangeError. The reader turns it into an EReadError that keeps the setter's
    // message and adds the line and property.
    EXPECT_NE(std::string(e.what()).find("Limit 13 is unlucky"), std::string::npos) << e.what();
  }
  // Made, its Inner and Unlucky were created by this read and are gone again. Existing was there
  // before and stays, with the 4 it was given.
  ASSERT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(form->Components(0), existing);
  EXPECT_EQ(existing->Count(), 4);
  EXPECT_FALSE(existing->ComponentState().Contains(csLoading));
  // Loaded must not have run for Existing, even though its own object was read without trouble.
  EXPECT_EQ(existing->loadedCalls, 0);
}

// A box shown by a setter runs the application's code; here it frees the component being
// read. The reader keeps it alive until the read is over.
TEST_F(FormReaderTest, AComponentFreedDuringTheReadGoesWhenTheReadEnds) {
  // Takes the place of the presenter in use. Count = -1 makes SetCount show its box, which calls
  // this lambda and frees the widget in the middle of its own setter.
  auto previous = Pictavo::Win32::SetMessageBoxPresenter([this](const Pictavo::Win32::MessageBoxRequest&) {
    existing->Free();
    return IDOK;
  });
  ReadComponentsFromText("object Existing: TWidget\n  Count = -1\n  Caption = 'still here'\nend\n", *form);
  // Put back before the test ends, because the lambda captures this and would otherwise outlive
  // the fixture it uses.
  Pictavo::Win32::SetMessageBoxPresenter(previous);
  // The Free took effect in the end. From here existing points at a destroyed widget and must not
  // be used.
  EXPECT_EQ(form->ComponentCount(), 0);
}

}  // namespace
