#pragma once
// The IDE's object inspector: published properties shown and set as text, through the
// property's own getter and setter.
#include <string>
#include <string_view>

#include "platform/framework/classes.h"
#include "platform/framework/typinfo.h"

namespace Pictavo::Ide {

// The value as the inspector shows it: a number, True/False, an enumeration member's name, the
// string itself, or an event handler's state ("(assigned)" or empty).
std::string PropertyText(TComponent& component, const TPropInfo& property);

enum class TSetResult {
  Set,              // the property now has the value
  Refused,          // the setter kept the old value (it showed its own message)
  UnknownProperty,  // the class publishes no such property
  InvalidValue,     // the text is no value of the property's type
  NotEditable,      // events are assigned to handlers in code, not typed in
};

struct TSetOutcome {
  TSetResult Result;
  std::string Message;  // why, for every result but Set
};

// Sets the property from text as the inspector does. Refusal is told by reading the value back,
// so this is meant for components being designed, whose getters return the stored value.
TSetOutcome SetPropertyText(TComponent& component, std::string_view name, std::string_view text);

}  // namespace Pictavo::Ide
