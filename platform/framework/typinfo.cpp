#include "platform/framework/typinfo.h"

#include <algorithm>

// ---- TComponent's published properties -------------------------------------------------

const TClassInfo& TComponent::ClassInfo() {
  static constexpr TPropInfo kProperties[] = {
      [] {
        // The object header carries the name, so it is not written as a property.
        TPropInfo name = StringProperty<&TComponent::Name, &TComponent::SetName>("Name");
        name.Stored = false;
        return name;
      }(),
      IntegerProperty<&TComponent::Tag, &TComponent::SetTag>("Tag", 0),
  };
  static constexpr TClassInfo kInfo = PublishClass<TComponent>("TComponent", nullptr, kProperties);
  return kInfo;
}

const TClassInfo& TComponent::PublishedInfo() const { return ClassInfo(); }

// ---- Looking up ------------------------------------------------------------------------

namespace {
// The class and its parents, the root class first.
std::vector<const TClassInfo*> Lineage(const TClassInfo& info) {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = &info; c != nullptr; c = c->Parent != nullptr ? &c->Parent() : nullptr) {
    chain.push_back(c);
  }
  std::ranges::reverse(chain);
  return chain;
}
}  // namespace

std::vector<const TPropInfo*> PublishedProperties(const TClassInfo& info) {
  std::vector<const TPropInfo*> properties;
  for (const TClassInfo* c : Lineage(info)) {
    for (const TPropInfo& p : c->Properties) properties.push_back(&p);
  }
  return properties;
}

const TPropInfo* FindPublishedProperty(const TClassInfo& info, std::string_view name) {
  for (const TPropInfo* p : PublishedProperties(info)) {
    if (SameText(p->Name, name)) return p;
  }
  return nullptr;
}

const TMethodInfo* FindPublishedMethod(const TClassInfo& info, std::string_view name) {
  for (const TClassInfo* c : Lineage(info)) {
    for (const TMethodInfo& m : c->Methods) {
      if (SameText(m.Name, name)) return &m;
    }
  }
  return nullptr;
}

std::string_view PublishedMethodName(TComponent& self, TMethod method) {
  for (const TClassInfo* c : Lineage(self.PublishedInfo())) {
    for (const TMethodInfo& m : c->Methods) {
      if (m.Bind(self) == method) return m.Name;
    }
  }
  return {};
}

// ---- The class registry ----------------------------------------------------------------

namespace {
// No lock: classes are registered at module load (serialised by the loader) and looked up
// by the form reader on the GUI thread.
struct ClassRegistry {
  std::vector<const TClassInfo*> classes;

  auto Find(std::string_view name) {
    return std::ranges::find_if(classes, [&](const TClassInfo* c) { return SameText(c->ClassName, name); });
  }
};

ClassRegistry& Registry() {
  static ClassRegistry registry;  // built on first use, so registrations at load time find it
  return registry;
}
}  // namespace

void RegisterComponentClass(const TClassInfo& info) {
  ClassRegistry& registry = Registry();
  auto found = registry.Find(info.ClassName);
  if (found == registry.classes.end()) {
    registry.classes.push_back(&info);
  } else if (*found != &info) {
    throw EComponentError("A class named " + std::string(info.ClassName) + " is already registered");
  }
}

void UnRegisterComponentClass(const TClassInfo& info) {
  ClassRegistry& registry = Registry();
  std::erase(registry.classes, &info);
}

const TClassInfo* GetClass(std::string_view className) {
  ClassRegistry& registry = Registry();
  auto found = registry.Find(className);
  return found == registry.classes.end() ? nullptr : *found;
}

TClassRegistration::TClassRegistration(const TClassInfo& info) noexcept : FInfo(info) {
  try {
    FRegistered = GetClass(info.ClassName) == nullptr;
    if (FRegistered) RegisterComponentClass(info);
  } catch (...) {
    FRegistered = false;  // out of memory: the class stays unknown to the reader
  }
}

TClassRegistration::~TClassRegistration() {
  if (FRegistered) UnRegisterComponentClass(FInfo);
}
