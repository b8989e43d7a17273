// WriteComponentToText: a component and the components it owns, in the text form format.
#include <string>

#include "platform/framework/form_stream.h"
#include "platform/framework/form_text.h"
#include "platform/framework/typinfo.h"

namespace {

// The handler's name, from the component's class or its owners' classes.
std::string_view HandlerName(TComponent& component, TMethod method) {
  // PublishedMethodName compares the bound object as well as the code, so each step matches only a
  // handler bound to that very component or owner; the same method on another instance of the
  // class is not found.
  for (TComponent* c = &component; c != nullptr; c = c->Owner()) {
    const std::string_view name = PublishedMethodName(*c, method);
    if (!name.empty()) return name;
  }
  return {};
}

// The value as the file writes it; empty when the property keeps its default.
std::string ValueText(TComponent& component, const TPropInfo& p) {
  auto fail = [&](const std::string& problem) -> EWriteError {
    return EWriteError(std::string(component.Name()) + "." + std::string(p.Name) + ": " + problem);
  };
  switch (p.Kind) {
    case TPropKind::Integer:
    case TPropKind::Boolean:
    case TPropKind::Enumeration: {
      const std::int64_t value = p.GetOrd(component);
      if (p.HasDefault && value == p.Default) return {};
      if (p.Kind == TPropKind::Integer) return std::to_string(value);
      if (p.Kind == TPropKind::Boolean) return value != 0 ? "True" : "False";
      if (value < 0 || value >= static_cast<std::int64_t>(p.MemberNames.size())) {
        throw fail("the value " + std::to_string(value) + " has no member name");
      }
      return std::string(p.MemberNames[static_cast<std::size_t>(value)]);
    }
    case TPropKind::String: {
      const std::string value = p.GetStr(component);
      return value.empty() ? std::string() : Pictavo::FormText::Quote(value);
    }
    case TPropKind::Event: {
      const TMethod handler = p.GetMethod(component);
      if (!handler.Assigned()) return {};
      const std::string_view name = HandlerName(component, handler);
      // Writing nothing would lose the link without a word.
      if (name.empty()) throw fail("the handler is not a published method of the component or its owners");
      return std::string(name);
    }
  }
  return {};
}

// Appends one object block and recurses for the owned components. At depth 1 the "object" and
// "end" lines are indented by two spaces and the properties by four.
void WriteObject(TComponent& component, int depth, std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  out += indent + "object ";
  if (!component.Name().empty()) out += component.Name() + ": ";
  out += std::string(component.ClassName()) + "\n";
  for (const TPropInfo* p : PublishedProperties(component.PublishedInfo())) {
    if (!p->Stored) continue;
    const std::string value = ValueText(component, *p);
    if (!value.empty()) out += indent + "  " + std::string(p->Name) + " = " + value + "\n";
  }
  // Children come after the object's own properties and before its "end", in index order.
  for (int i = 0; i < component.ComponentCount(); ++i) WriteObject(*component.Components(i), depth + 1, out);
  out += indent + "end\n";
}

}  // namespace

std::string WriteComponentToText(TComponent& component) {
  // The text is built in a local, so an EWriteError from any nested component discards it whole
  // and the caller never gets a partial form.
  std::string out;
  WriteObject(component, 0, out);
  return out;
}
