// WriteComponentToText: what is written, in which order and form.
#include <gtest/gtest.h>

#include <string>

#include "platform/framework/form_stream.h"
#include "stream_test_classes.h"

namespace {

// A named form that owns one named widget with untouched values, so each test sees just the
// changes it makes itself.
class FormWriterTest : public ::testing::Test {
 protected:
  TOwned<TTestForm> form{new TTestForm(nullptr)};
  TWidget* widget = new TWidget(form.get());
  FormWriterTest() {
    form->SetName("Form1");
    widget->SetName("Widget1");
  }
};

// Count is 1 and Enabled is true, as their table entries declare, so neither is written. Limit is
// published without a default, and so its line appears even for 0.
TEST_F(FormWriterTest, DefaultsAreNotWrittenButAPropertyWithoutDefaultIs) {
  EXPECT_EQ(WriteComponentToText(*widget), "object Widget1: TWidget\n  Limit = 0\nend\n");
}

// The values are set in a different order from the table in TWidget::ClassInfo, which decides the
// order of the lines. Tag comes first because it belongs to the parent class.
TEST_F(FormWriterTest, ChangedValuesFollowTheDeclaredOrderAfterTag) {
  widget->FOnValue = TValueEvent::Of<&TTestForm::WidgetValue>(form.get());  // set first, written last
  widget->SetTag(-7);
  // The quote is doubled inside the string, while CR and LF leave the quotes and become #13#10.
  widget->FCaption = "It's\r\nok";
  widget->SetCount(-32768);
  // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is not
  // part of the literal.
  widget->SetLimit(-2147483647 - 1);
  widget->FEnabled = false;
  widget->SetMode(mdAuto);
  widget->FOnChange = TNotifyEvent::Of<&TTestForm::WidgetChange>(form.get());
  EXPECT_EQ(WriteComponentToText(*widget),
            "object Widget1: TWidget\n"
            "  Tag = -7\n"
            "  Caption = 'It''s'#13#10'ok'\n"
            "  Count = -32768\n"
            "  Limit = -2147483648\n"
            "  Enabled = False\n"
            "  Mode = mdAuto\n"
            "  OnChange = WidgetChange\n"
            "  OnValue = WidgetValue\n"
            "end\n");
}

// Children are indented two more spaces than their owner, and a component without a name gets its
// class name alone.
TEST_F(FormWriterTest, AFormNestsTheComponentsItOwns) {
  TWidget* unnamed = new TWidget(form.get());
  unnamed->SetLimit(5);
  EXPECT_EQ(WriteComponentToText(*form),
            "object Form1: TTestForm\n"
            "  object Widget1: TWidget\n"
            "    Limit = 0\n"
            "  end\n"
            "  object TWidget\n"
            "    Limit = 5\n"
            "  end\n"
            "end\n");
}

TEST_F(FormWriterTest, AHandlerThatNoOwnerPublishesIsAnError) {
  // The method fits the event's type but is not in TTestForm's method table, so there is no name
  // to write for it.
  widget->FOnChange = TNotifyEvent::Of<&TTestForm::NotPublished>(form.get());
  EXPECT_THROW(WriteComponentToText(*widget), EWriteError);
  // A published method, but bound to another form: not this form's handler either.
  TOwned<TTestForm> other(new TTestForm(nullptr));
  widget->FOnChange = TNotifyEvent::Of<&TTestForm::WidgetChange>(other.get());
  EXPECT_THROW(WriteComponentToText(*widget), EWriteError);
}

TEST_F(FormWriterTest, AnEnumerationValueWithoutMemberNameIsAnError) {
  // The names cover 0 to 2. TMode has a fixed underlying type, which makes the cast to 7 well
  // defined.
  widget->SetMode(static_cast<TMode>(7));
  try {
    WriteComponentToText(*widget);
    FAIL() << "no EWriteError";
  } catch (const EWriteError& e) {
    // The message has to say which component and which property hold the bad value.
    EXPECT_NE(std::string(e.what()).find("Widget1.Mode"), std::string::npos) << e.what();
  }
}

}  // namespace
