#pragma once
// A small published component and a form with handlers, for the form-streaming tests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/dialogs.h"
#include "platform/framework/forms.h"
#include "platform/framework/typinfo.h"

enum TMode : std::uint8_t { mdOff, mdOn, mdAuto };
using TValueEvent = TClosure<TObject*, int>;

class TWidget : public TComponent {
 public:
  explicit TWidget(TComponent* owner) : TComponent(owner) {}
  const TClassInfo& PublishedInfo() const override { return ClassInfo(); }
  static const TClassInfo& ClassInfo();

  // Refuses -1 as the component's validated setters do: a box, and the field is kept.
  std::int16_t Count() const { return FCount; }
  void SetCount(std::int16_t value) {
    FLoadingSeen = ComponentState().Contains(csLoading);
    if (value == -1) {
      MessageDlg("Invalid Count value.", mtError, mbOK, 0);
      return;
    }
    FCount = value;
  }
  // Raises for 13, as a setter of another kind might.
  std::int32_t Limit() const { return FLimit; }
  void SetLimit(std::int32_t value) {
    if (value == 13) throw ERangeError("Limit 13 is unlucky");
    FLimit = value;
  }
  TMode Mode() const { return FMode; }
  void SetMode(TMode mode) { FMode = mode; }

  void Loaded() override {
    TComponent::Loaded();
    ++loadedCalls;
    loadedOrder.push_back(Name());
  }

  std::string FCaption;
  bool FEnabled = true;
  TNotifyEvent FOnChange;
  TValueEvent FOnValue;
  bool FLoadingSeen = false;
  int loadedCalls = 0;
  static inline std::vector<std::string> loadedOrder;

 protected:
  ~TWidget() override = default;

 private:
  std::int16_t FCount = 1;
  std::int32_t FLimit = 0;
  TMode FMode = mdOff;
};

// Published, but only its subclasses can be made: the reader cannot create it.
class TFixedPart : public TComponent {
 public:
  const TClassInfo& PublishedInfo() const override { return ClassInfo(); }
  static const TClassInfo& ClassInfo();

 protected:
  explicit TFixedPart(TComponent* owner) : TComponent(owner) {}
};

class TTestForm : public TForm {
 public:
  explicit TTestForm(TComponent* owner) : TForm(owner) {}
  const TClassInfo& PublishedInfo() const override { return ClassInfo(); }
  static const TClassInfo& ClassInfo();

  void WidgetChange(TObject* sender) { changes.push_back(sender); }
  void WidgetValue(TObject*, int value) { values.push_back(value); }
  void NotPublished(TObject*) {}

  std::vector<TObject*> changes;
  std::vector<int> values;
};
