// The class registry the form reader creates components from.
#include <gtest/gtest.h>

#include "stream_test_classes.h"

namespace {

// Another class under the name "TWidget", as a second copy of a unit would bring.
const TClassInfo& OtherWidgetInfo() {
  // Static, so that its address outlasts the call. It describes the same C++ class as
  // TWidget::ClassInfo() but is a different object, which is what makes it a rival for the name.
  static constexpr TClassInfo kInfo = PublishClass<TWidget>("TWidget", &TComponent::ClassInfo, {});
  return kInfo;
}

TEST(ClassRegistryTest, FindsRegisteredClassesIgnoringCase) {
  EXPECT_EQ(GetClass("twidget"), &TWidget::ClassInfo());
  EXPECT_EQ(GetClass("TNothing"), nullptr);
}

TEST(ClassRegistryTest, ASecondClassUnderATakenNameIsRefused) {
  RegisterComponentClass(TWidget::ClassInfo());  // the same one again: nothing changes
  EXPECT_THROW(RegisterComponentClass(OtherWidgetInfo()), EComponentError);
  EXPECT_EQ(GetClass("TWidget"), &TWidget::ClassInfo());
}

// Unlike RegisterComponentClass, the object does not throw on a taken name but reports it through
// Registered(). Its destructor withdraws only a registration that it made itself: TWidget survives
// the refused one, while TGadget disappears with its own.
TEST(ClassRegistryTest, ARegistrationObjectKeepsTheFirstAndLeavesItAlone) {
  {
    const TClassRegistration second(OtherWidgetInfo());
    EXPECT_FALSE(second.Registered());
  }
  EXPECT_EQ(GetClass("TWidget"), &TWidget::ClassInfo());

  static constexpr TClassInfo kGadget = PublishClass<TWidget>("TGadget", &TComponent::ClassInfo, {});
  {
    const TClassRegistration gadget(kGadget);
    EXPECT_TRUE(gadget.Registered());
    EXPECT_EQ(GetClass("TGadget"), &kGadget);
  }
  EXPECT_EQ(GetClass("TGadget"), nullptr);
}

// Lookup by name ignores case, as "count" shows, and gives null for an unknown name. Count's
// limits are those of a signed 16-bit integer, Limit's maximum that of a 32-bit one.
TEST(PublishedPropertiesTest, InheritedFirstThenDeclaredOrderWithRangesFromTheTypes) {
  std::vector<std::string_view> names;
  for (const TPropInfo* p : PublishedProperties(TWidget::ClassInfo())) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"Name", "Tag", "Caption", "Count", "Limit", "Enabled", "Mode",
                                                  "OnChange", "OnValue"}));
  const TPropInfo* count = FindPublishedProperty(TWidget::ClassInfo(), "count");
  // Stops the test here, since the next lines dereference the pointer.
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->MinValue, -32768);
  EXPECT_EQ(count->MaxValue, 32767);
  EXPECT_EQ(FindPublishedProperty(TWidget::ClassInfo(), "Limit")->MaxValue, 2147483647);
  EXPECT_EQ(FindPublishedProperty(TWidget::ClassInfo(), "Mode")->MaxValue, 2);
  EXPECT_EQ(FindPublishedProperty(TWidget::ClassInfo(), "Colour"), nullptr);
}

}  // namespace
