/*
 * Builds the published class descriptions of the streaming tests' classes and registers them by
 * name. Each ClassInfo keeps its tables as static constants and links to the parent's ClassInfo,
 * so a lookup can go on to inherited properties such as Tag. The registration objects at the end
 * run before main, which lets a form file name these classes.
 */
#include "stream_test_classes.h"

// The defaults given here repeat the fields' initial values in the header (Count 1, Enabled true,
// Mode mdOff). They must change together, or a new widget would no longer be written as unchanged.
const TClassInfo& TWidget::ClassInfo() {
  // Indexed by the value of TMode, so the order must follow the enumeration: mdAuto is 2 and finds
  // the third name.
  static constexpr std::string_view kModeNames[] = {"mdOff", "mdOn", "mdAuto"};
  static constexpr TPropInfo kProperties[] = {
      StringProperty<&TWidget::FCaption>("Caption"),
      IntegerProperty<&TWidget::Count, &TWidget::SetCount>("Count", 1),
      IntegerProperty<&TWidget::Limit, &TWidget::SetLimit>("Limit"),
      BooleanProperty<&TWidget::FEnabled>("Enabled", true),
      EnumProperty<&TWidget::Mode, &TWidget::SetMode>("Mode", kModeNames, mdOff),
      EventProperty<&TWidget::FOnChange>("OnChange"),
      EventProperty<&TWidget::FOnValue>("OnValue"),
  };
  static constexpr TClassInfo kInfo = PublishClass<TWidget>("TWidget", &TComponent::ClassInfo, kProperties);
  return kInfo;
}

const TClassInfo& TTestForm::ClassInfo() {
  // NotPublished is absent from this table, and the writer's test for a handler without a name
  // depends on that.
  static constexpr TMethodInfo kMethods[] = {
      PublishedMethod<&TTestForm::WidgetChange>("WidgetChange"),
      PublishedMethod<&TTestForm::WidgetValue>("WidgetValue"),
  };
  static constexpr TClassInfo kInfo = PublishClass<TTestForm>("TTestForm", &TForm::ClassInfo, {}, kMethods);
  return kInfo;
}

const TClassInfo& TFixedPart::ClassInfo() {
  static constexpr TClassInfo kInfo = PublishClass<TFixedPart>("TFixedPart", &TComponent::ClassInfo, {});
  return kInfo;
}

namespace {
// Registered even though its constructor is protected: the reader then knows the class but cannot
// create it, a different error from an unknown class.
const TClassRegistration kFixedPartRegistration(TFixedPart::ClassInfo());
const TClassRegistration kWidgetRegistration(TWidget::ClassInfo());
const TClassRegistration kFormRegistration(TTestForm::ClassInfo());
}  // namespace
