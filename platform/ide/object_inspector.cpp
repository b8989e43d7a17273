/*
 * Shows published properties as text and writes edited text back through their setters.
 * PropertyText formats a value by the property's kind. SetPropertyText looks the name up, turns
 * events away, then passes a string on as it is or parses the text into an ordinal first. After a
 * write it asks the getter again and judges the outcome by the answer.
 */
#include "platform/ide/object_inspector.h"

#include <charconv>
#include <exception>
#include <optional>

namespace Pictavo::Ide {

namespace {

// Messages are built by appending: GCC 12 warns falsely (-Wrestrict) on chains of operator+
// with a string literal in front at -O3.
std::string Text(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text.append(piece);
  return text;
}

std::optional<std::int64_t> ParseOrdinal(const TPropInfo& property, std::string_view text, std::string& why) {
  switch (property.Kind) {
    case TPropKind::Integer: {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      // from_chars stops at the first character it cannot use, so the end check is what rejects
      // "12px". Empty text, a leading space and a leading "+" fail too.
      if (error != std::errc() || end != text.data() + text.size()) {
        why = Text({"'", text, "' is not an integer value."});
        return std::nullopt;
      }
      if (value < property.MinValue || value > property.MaxValue) {
        why = Text({text, " is not within ", std::to_string(property.MinValue), "..",
                    std::to_string(property.MaxValue), "."});
        return std::nullopt;
      }
      return value;
    }
    case TPropKind::Boolean:
      if (SameText(text, "True")) return 1;
      if (SameText(text, "False")) return 0;
      why = Text({"'", text, "' is not True or False."});
      return std::nullopt;
    case TPropKind::Enumeration:
      // The position of the name is the ordinal, so the third member gives 2.
      for (std::size_t i = 0; i < property.MemberNames.size(); ++i) {
        if (SameText(property.MemberNames[i], text)) return static_cast<std::int64_t>(i);
      }
      why = Text({"'", text, "' is not a value of ", property.Name, "."});
      return std::nullopt;
    // Strings and events do not get here, since SetPropertyText deals with both before it parses.
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string PropertyText(TComponent& component, const TPropInfo& property) {
  switch (property.Kind) {
    case TPropKind::Integer:
      return std::to_string(property.GetOrd(component));
    case TPropKind::Boolean:
      return property.GetOrd(component) != 0 ? "True" : "False";
    case TPropKind::Enumeration: {
      const std::int64_t ordinal = property.GetOrd(component);
      // With three member names, ordinals 0 to 2 show a name and 3 shows as "(3)".
      if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < property.MemberNames.size()) {
        return std::string(property.MemberNames[static_cast<std::size_t>(ordinal)]);
      }
      return Text({"(", std::to_string(ordinal), ")"});  // a value outside the type, shown rather than hidden
    }
    case TPropKind::String:
      return property.GetStr(component);
    case TPropKind::Event:
      return property.GetMethod(component).Assigned() ? "(assigned)" : "";
  }
  return {};
}

TSetOutcome SetPropertyText(TComponent& component, std::string_view name, std::string_view text) {
  const TPropInfo* property = FindPublishedProperty(component.PublishedInfo(), name);
  if (property == nullptr) {
    return {TSetResult::UnknownProperty, Text({component.ClassName(), " has no published property ", name, "."})};
  }
  if (property->Kind == TPropKind::Event) {
    return {TSetResult::NotEditable, Text({property->Name, " is an event: assign a handler in code."})};
  }
  // The getters and the parsing are covered as well as the setters. Only exceptions derived from
  // std::exception become a result; others pass on to the caller.
  try {
    if (property->Kind == TPropKind::String) {
      property->SetStr(component, text);
      // An exact comparison: Set is reported only when the getter returns the very text that was
      // given.
      if (property->GetStr(component) != text) {
        return {TSetResult::Refused, Text({property->Name, " kept its value."})};
      }
      return {TSetResult::Set, {}};
    }
    std::string why;
    const auto value = ParseOrdinal(*property, text, why);
    // Returning before SetOrd means that text which does not parse, or is out of range, leaves the
    // component untouched.
    if (!value) return {TSetResult::InvalidValue, why};
    property->SetOrd(component, *value);
    // Ordinals are compared rather than text, so "007" counts as set when the getter returns 7.
    if (property->GetOrd(component) != *value) {
      return {TSetResult::Refused, Text({property->Name, " refused ", text, "."})};
    }
    return {TSetResult::Set, {}};
  } catch (const std::exception& e) {
    // A setter that raises (SetName with a bad identifier) refuses the value in its own words.
    return {TSetResult::InvalidValue, e.what()};
  }
}

}  // namespace Pictavo::Ide
