// ReadComponentsFromText: checks the whole text against the published properties first, so
// that bad input changes nothing, then creates and fills the components.
#include <deque>
#include <string>
#include <vector>

#include "platform/framework/form_stream.h"
#include "platform/framework/form_text.h"
#include "platform/framework/typinfo.h"

EReadError::EReadError(int line, std::string propertyName, const std::string& problem)
    : EFilerError("Line " + std::to_string(line) + ": " +
                  (propertyName.empty() ? std::string() : "property \"" + propertyName + "\": ") + problem),
      FLine(line),
      FPropertyName(std::move(propertyName)) {}

namespace {

using Pictavo::FormText::Value;

// One property checked: the value in the form its setter takes.
struct Assignment {
  const Pictavo::FormText::Property* source = nullptr;
  const TPropInfo* prop = nullptr;
  // The number itself, 0 or 1 for a Boolean, or the position of an enumeration's member name.
  // Strings and events leave it at 0.
  std::int64_t ordinal = 0;
  std::string text;
  const TMethodInfo* handler = nullptr;
  std::size_t handlerOwner = 0;  // 0: the component itself, 1: its owner, ...
};

// One object checked: which component it fills, or which class makes it.
struct Plan {
  const Pictavo::FormText::Object* source = nullptr;
  TComponent* existing = nullptr;  // null: created with info->Create
  const TClassInfo* info = nullptr;
  std::vector<Assignment> assignments;
  std::vector<Plan> children;
};

[[noreturn]] void Fail(int line, std::string_view property, const std::string& problem) {
  throw EReadError(line, std::string(property), problem);
}

// The classes of a component and its owners, the component first: where handlers are looked
// up. While checking, the components need not exist yet.
using ClassChain = std::vector<const TClassInfo*>;

// Goes from the component outwards. Null gives an empty chain, which is what a root without an
// owner passes on.
ClassChain OwnerClasses(TComponent* from) {
  ClassChain chain;
  for (TComponent* c = from; c != nullptr; c = c->Owner()) chain.push_back(&c->PublishedInfo());
  return chain;
}

std::string MemberList(const TPropInfo& p) {
  std::string list;
  for (std::string_view name : p.MemberNames) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

const char* KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Integer: return "an integer";
    case Value::Kind::Identifier: return "an identifier";
    case Value::Kind::String: return "a string";
    case Value::Kind::Float: return "a floating-point number";
    case Value::Kind::Set: return "a set";
  }
  return "a value";
}

Assignment Check(const Pictavo::FormText::Property& source, const TClassInfo& info, const ClassChain& chain) {
  const TPropInfo* p = FindPublishedProperty(info, source.name);
  if (p == nullptr) Fail(source.line, source.name, "unknown property of " + std::string(info.ClassName));
  Assignment a;
  a.source = &source;
  a.prop = p;
  const Value& v = source.value;
  auto expect = [&](Value::Kind kind, const char* wanted) {
    if (v.kind != kind) Fail(source.line, source.name, std::string(wanted) + " is expected, not " + KindName(v.kind));
  };
  switch (p->Kind) {
    case TPropKind::Integer:
      expect(Value::Kind::Integer, "an integer");
      if (v.overflow || v.integer < p->MinValue || v.integer > p->MaxValue) {
        Fail(source.line, source.name,
             v.text + " is out of range (" + std::to_string(p->MinValue) + ".." + std::to_string(p->MaxValue) + ")");
      }
      a.ordinal = v.integer;
      break;
    case TPropKind::Boolean:
      expect(Value::Kind::Identifier, "True or False");
      if (SameText(v.text, "True")) {
        a.ordinal = 1;
      } else if (!SameText(v.text, "False")) {
        Fail(source.line, source.name, "True or False is expected, not " + v.text);
      }
      break;
    case TPropKind::Enumeration: {
      expect(Value::Kind::Identifier, "a member name");
      std::size_t i = 0;
      while (i < p->MemberNames.size() && !SameText(p->MemberNames[i], v.text)) ++i;
      if (i == p->MemberNames.size()) {
        Fail(source.line, source.name, v.text + " is not a member name (" + MemberList(*p) + ")");
      }
      a.ordinal = static_cast<std::int64_t>(i);
      break;
    }
    case TPropKind::String:
      expect(Value::Kind::String, "a string");
      a.text = v.text;
      break;
    case TPropKind::Event:
      expect(Value::Kind::Identifier, "a handler name");
      for (std::size_t i = 0; i < chain.size() && a.handler == nullptr; ++i) {
        a.handler = FindPublishedMethod(*chain[i], v.text);
        a.handlerOwner = i;
      }
      if (a.handler == nullptr) Fail(source.line, source.name, "no published method is named " + v.text);
      if (a.handler->EventType() != p->EventType()) {
        Fail(source.line, source.name, "the method " + v.text + " does not fit the event");
      }
      break;
  }
  return a;
}

// Names of components with one owner: valid, and each at most once.
void CheckNames(const std::vector<const Pictavo::FormText::Object*>& siblings) {
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    const Pictavo::FormText::Object& object = *siblings[i];
    if (object.name.empty()) continue;
    if (!IsValidIdent(object.name)) Fail(object.line, "", object.name + " is not a valid component name");
    for (std::size_t j = 0; j < i; ++j) {
      if (SameText(siblings[j]->name, object.name)) {
        Fail(object.line, "", "a component named " + object.name + " appears twice");
      }
    }
  }
}

// Checks an object and those inside it. `owner` is the existing component that owns it, or
// null when its owner is created by this read; `owners` the classes of its owners.
Plan CheckObject(const Pictavo::FormText::Object& source, TComponent* owner, TComponent* self, const ClassChain& owners) {
  Plan plan;
  plan.source = &source;
  plan.existing = self;
  if (plan.existing == nullptr && owner != nullptr && !source.name.empty()) {
    plan.existing = owner->FindComponent(source.name);
  }
  if (plan.existing != nullptr) {
    if (!SameText(plan.existing->ClassName(), source.className)) {
      Fail(source.line, "", "the component " + source.name + " is a " + std::string(plan.existing->ClassName()) +
                                ", not a " + source.className);
    }
    plan.info = &plan.existing->PublishedInfo();
  } else {
    plan.info = GetClass(source.className);
    if (plan.info == nullptr) Fail(source.line, "", "the class " + source.className + " is not registered");
    if (plan.info->Create == nullptr) Fail(source.line, "", "the class " + source.className + " cannot be created");
  }

  ClassChain chain{plan.info};
  chain.insert(chain.end(), owners.begin(), owners.end());
  for (const Pictavo::FormText::Property& p : source.properties) plan.assignments.push_back(Check(p, *plan.info, chain));

  std::vector<const Pictavo::FormText::Object*> children;
  for (const Pictavo::FormText::Object& child : source.children) {
    children.push_back(&child);
    plan.children.push_back(CheckObject(child, plan.existing, nullptr, chain));
  }
  CheckNames(children);
  return plan;
}

// The components this read touches: kept busy until it ends, so that an event handler run by
// a setter's box may free one without pulling it from under the reader.
class Reading {
 public:
  ~Reading() {
    for (TComponent* c : FFilled) c->SetLoading(false);
  }

  // Fills a component completely, name and properties first, before going down to its children, so
  // an owner exists before anything it owns is created. The guard is taken before any property
  // setter runs.
  TComponent& Fill(const Plan& plan, TComponent* owner) {
    TComponent* c = plan.existing;
    if (c == nullptr) {
      Assign(plan.source->line, "", [&] { c = plan.info->Create(owner); });
      FCreated.push_back(c);
      FGuards.emplace_back(*c);
      if (!plan.source->name.empty()) Assign(plan.source->line, "Name", [&] { c->SetName(plan.source->name); });
    } else {
      FGuards.emplace_back(*c);
      // An unnamed object keeps the component's name.
      if (!plan.source->name.empty() && !SameText(c->Name(), plan.source->name)) {
        // Reached mainly for the root, which is matched by its class and so may carry another name
        // in the text.
        Assign(plan.source->line, "Name", [&] { c->SetName(plan.source->name); });
      }
    }
    FFilled.push_back(c);
    c->SetLoading(true);
    for (const Assignment& a : plan.assignments) Assign(a.source->line, a.source->name, [&] { Set(*c, a); });
    for (const Plan& child : plan.children) Fill(child, c);
    return *c;
  }

  void LoadedAll() {
    // Two passes: by the time the first Loaded runs, no component of this read is marked as
    // loading any more, so a Loaded that looks at another one does not find it half read.
    for (TComponent* c : FFilled) c->SetLoading(false);
    for (TComponent* c : FFilled) c->Loaded();
  }

  // The read failed: what it created goes (when its guard ends).
  void Abandon() {
    // Last created goes first, so a nested component is freed before the one that owns it.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) (*it)->Free();
  }

 private:
  template <class Action>
  static void Assign(int line, std::string_view property, Action action) {
    // Gives any standard exception the line and property it arose at. An EReadError already has
    // its own and passes unchanged, so its handler must stay first.
    try {
      action();
    } catch (const EReadError&) {
      throw;
    } catch (const std::exception& e) {
      Fail(line, property, e.what());
    }
  }

  static void Set(TComponent& c, const Assignment& a) {
    switch (a.prop->Kind) {
      case TPropKind::Integer:
      case TPropKind::Boolean:
      case TPropKind::Enumeration:
        a.prop->SetOrd(c, a.ordinal);
        break;
      case TPropKind::String:
        a.prop->SetStr(c, a.text);
        break;
      case TPropKind::Event: {
        TComponent* self = &c;
        // Repeats on real components the walk that Check made over classes. A handler run by an
        // earlier setter may have changed the ownership meanwhile, hence the test for null.
        for (std::size_t i = 0; i < a.handlerOwner && self != nullptr; ++i) self = self->Owner();
        if (self == nullptr) throw EComponentError("the owner that publishes the handler is gone");
        a.prop->SetMethod(c, a.handler->Bind(*self));
        break;
      }
    }
  }

  std::vector<TComponent*> FCreated;
  std::vector<TComponent*> FFilled;  // in reading order
  // Declared last, so destroyed first: after the destructor's body has cleared csLoading.
  std::deque<TComponent::TBusy> FGuards;
};

}  // namespace

void ReadComponentsFromText(std::string_view text, TComponent& root) {
  const std::vector<Pictavo::FormText::Object> objects = Pictavo::FormText::Parse(text);

  std::vector<Plan> plans;
  const ClassChain rootChain = OwnerClasses(&root);
  std::vector<const Pictavo::FormText::Object*> rootComponents;
  for (const Pictavo::FormText::Object& object : objects) {
    const bool isRoot = SameText(object.className, root.ClassName());
    if (!isRoot) rootComponents.push_back(&object);
    if (isRoot && !object.name.empty() && !IsValidIdent(object.name)) {
      Fail(object.line, "", object.name + " is not a valid component name");
    }
    plans.push_back(isRoot ? CheckObject(object, root.Owner(), &root, OwnerClasses(root.Owner()))
                           : CheckObject(object, &root, nullptr, rootChain));
  }
  CheckNames(rootComponents);

  Reading reading;
  try {
    for (const Plan& plan : plans) reading.Fill(plan, plan.existing == &root ? root.Owner() : &root);
  } catch (...) {
    reading.Abandon();
    throw;
  }
  reading.LoadedAll();
}
