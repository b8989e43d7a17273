#pragma once
// Published properties: the framework's run-time type information, which the form streaming
// (form_stream.h) and the designer use to read and write a component's settings.
//
// How a class publishes its properties
// ------------------------------------
// 1. In the class: override PublishedInfo() and declare a static ClassInfo():
//        const TClassInfo& PublishedInfo() const override { return ClassInfo(); }
//        static const TClassInfo& ClassInfo();
// 2. In the .cpp, list the properties in their declared order. The inherited ones (TComponent's
//    Name and Tag, then those of every class between) come from the parent's table:
//        const TClassInfo& TWidget::ClassInfo() {
//          static constexpr std::string_view kModeNames[] = {"mdOff", "mdOn", "mdAuto"};
//          static constexpr TPropInfo kProperties[] = {
//              StringProperty<&TWidget::FCaption>("Caption"),
//              IntegerProperty<&TWidget::GetCount, &TWidget::SetCount>("Count", 1),
//              BooleanProperty<&TWidget::FEnabled, &TWidget::SetEnabled>("Enabled", true),
//              EnumProperty<&TWidget::GetMode, &TWidget::SetMode>("Mode", kModeNames, mdOff),
//              EventProperty<&TWidget::FOnChange>("OnChange"),
//          };
//          static constexpr TClassInfo kInfo =
//              PublishClass<TWidget>("TWidget", &TComponent::ClassInfo, kProperties);
//          return kInfo;
//        }
//    The first template argument reads the value: a data member, or a member function with no
//    argument. The second writes it: a data member, or a member function with one argument
//    (a setter that refuses a value, shows its box and keeps the field is called as it is).
//    Without a second argument the first, a data member, serves both ways. Private members
//    may be named, since ClassInfo() is a member of the class.
//    - IntegerProperty: any integral type but a 64-bit unsigned one; its range is the type's
//      (int16_t: -32768..32767), and the reader refuses values outside it. With a default the
//      value is written only when it differs; without one it is always written.
//    - BooleanProperty, EnumProperty: the same, with True/False or the member names, in
//      ordinal order from 0.
//    - StringProperty: std::string (read as std::string or const std::string&, written as
//      std::string_view or std::string); written when not empty.
//    - EventProperty: a TClosure type; written when assigned, by the handler's name. The
//      handler must be a published method (step 4) of the component's class or of an owner's
//      class, bound to that object, with the event's parameters.
// 3. A class that the reader may create ("object Widget1: TWidget") is registered:
//        static const TClassRegistration kRegistration(TWidget::ClassInfo());
//    or with RegisterComponentClass / UnRegisterComponentClass.
//    PublishClass gives the class a factory when it can be built as C(TComponent* owner).
// 4. A form publishes the event handlers that its components' events may name:
//        static constexpr TMethodInfo kMethods[] = {PublishedMethod<&TForm1::WidgetChange>("WidgetChange")};
//        static constexpr TClassInfo kInfo = PublishClass<TForm1>("TForm1", &TForm::ClassInfo, {}, kMethods);
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/framework/classes.h"
#include "platform/framework/closure.h"
// Before the registry's declarations: <windows.h> defines RegisterClass as a macro, and the
// aliases below must be seen under the same name at their declaration and at every call.
#include "platform/win32.h"

// A method pointer with its signature erased: the code and object of any TClosure.
struct TMethod {
  void (*Code)() = nullptr;
  void* Data = nullptr;
  bool Assigned() const { return Code != nullptr; }
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

enum class TPropKind : std::uint8_t { Integer, Boolean, Enumeration, String, Event };

struct TPropInfo {
  std::string_view Name;
  TPropKind Kind = TPropKind::Integer;
  std::int64_t MinValue = 0;  // Integer, Boolean and Enumeration: the accepted range
  std::int64_t MaxValue = 0;
  std::span<const std::string_view> MemberNames;  // Enumeration: member names by ordinal
  bool HasDefault = false;    // Integer, Boolean, Enumeration: not written when equal
  std::int64_t Default = 0;
  bool Stored = true;         // false: never written (Name, which the object header carries)
  const std::type_info& (*EventType)() = nullptr;  // Event: the closure type
  // One pair is set, by kind: ordinal values (Integer, Boolean, Enumeration), strings, events.
  std::int64_t (*GetOrd)(TComponent&) = nullptr;
  void (*SetOrd)(TComponent&, std::int64_t) = nullptr;
  std::string (*GetStr)(TComponent&) = nullptr;
  void (*SetStr)(TComponent&, std::string_view) = nullptr;
  TMethod (*GetMethod)(TComponent&) = nullptr;
  void (*SetMethod)(TComponent&, TMethod) = nullptr;
};

// A published method of a form: an event handler that the form file names.
struct TMethodInfo {
  std::string_view Name;
  const std::type_info& (*EventType)() = nullptr;  // the closure type it fits
  TMethod (*Bind)(TComponent& self) = nullptr;     // the closure for an object of the class
};

struct TClassInfo {
  std::string_view ClassName;
  const TClassInfo& (*Parent)() = nullptr;       // its properties come first
  std::span<const TPropInfo> Properties;         // declared order
  std::span<const TMethodInfo> Methods;
  TComponent* (*Create)(TComponent* owner) = nullptr;  // null: the reader cannot create it
};

// ---- Looking up ------------------------------------------------------------------------

// Every published property of the class, the inherited ones first, each in declared order.
std::vector<const TPropInfo*> PublishedProperties(const TClassInfo& info);
// ASCII case-insensitive, through the parents; null when absent.
const TPropInfo* FindPublishedProperty(const TClassInfo& info, std::string_view name);
const TMethodInfo* FindPublishedMethod(const TClassInfo& info, std::string_view name);
// The name under which the class of `self` publishes `method` bound to `self`; empty if none.
std::string_view PublishedMethodName(TComponent& self, TMethod method);

// ---- The class registry ----------------------------------------------------------------
// Registering a second, different class under a name already taken raises EComponentError;
// registering the same one again does nothing.
void RegisterComponentClass(const TClassInfo& info);
void UnRegisterComponentClass(const TClassInfo& info);
const TClassInfo* GetClass(std::string_view className);  // ASCII case-insensitive; null when absent

// The framework's traditional names. On Windows RegisterClass is <windows.h>'s macro, so this
// one is then an overload of RegisterClassA taking a TClassInfo; new code uses the names above.
inline void RegisterClass(const TClassInfo& info) { RegisterComponentClass(info); }
inline void UnRegisterClass(const TClassInfo& info) { UnRegisterComponentClass(info); }

// Registers for its lifetime: a module that registers at load unregisters at unload. It never
// raises (it runs while a module loads, where an exception ends the process): when another
// class already holds the name, as with two copies of one unit in a process, the first stays
// registered, Registered() is false, and the destructor leaves the other's entry alone.
class TClassRegistration {
 public:
  explicit TClassRegistration(const TClassInfo& info) noexcept;
  ~TClassRegistration();
  TClassRegistration(const TClassRegistration&) = delete;
  TClassRegistration& operator=(const TClassRegistration&) = delete;
  bool Registered() const { return FRegistered; }

 private:
  const TClassInfo& FInfo;
  bool FRegistered = false;
};

// ---- Building the tables ---------------------------------------------------------------
namespace Pictavo::TypInfoDetail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Class = C;
};

template <auto Member>
using ClassOf = typename MemberOf<decltype(Member)>::Class;

template <auto Member>
decltype(auto) Read(TComponent& object) {
  auto& self = static_cast<ClassOf<Member>&>(object);
  if constexpr (std::is_member_object_pointer_v<decltype(Member)>) {
    return static_cast<const std::remove_reference_t<decltype(self.*Member)>&>(self.*Member);
  } else {
    return (self.*Member)();
  }
}

template <auto Member>
using ValueOf = std::remove_cvref_t<decltype(Read<Member>(std::declval<TComponent&>()))>;

template <auto Member, class V>
void Write(TComponent& object, V&& value) {
  auto& self = static_cast<ClassOf<Member>&>(object);
  if constexpr (std::is_member_object_pointer_v<decltype(Member)>) {
    self.*Member = std::forward<V>(value);
  } else {
    (self.*Member)(std::forward<V>(value));
  }
}

template <auto Getter>
std::int64_t GetOrd(TComponent& object) {
  return static_cast<std::int64_t>(Read<Getter>(object));
}
template <auto Getter, auto Setter>
void SetOrd(TComponent& object, std::int64_t value) {
  Write<Setter>(object, static_cast<ValueOf<Getter>>(value));
}
template <auto Getter>
std::string GetStr(TComponent& object) {
  return std::string(Read<Getter>(object));
}
template <auto Setter>
void SetStr(TComponent& object, std::string_view value) {
  if constexpr (std::is_member_object_pointer_v<decltype(Setter)>) {
    Write<Setter>(object, std::string(value));
  } else {
    Write<Setter>(object, value);
  }
}

template <class T>
const std::type_info& TypeOf() {
  return typeid(T);
}

template <class T>
struct IsClosure : std::false_type {};
template <class... Args>
struct IsClosure<TClosure<Args...>> : std::true_type {};

template <class... Args>
TMethod ToMethod(const TClosure<Args...>& closure) {
  // Round trip through void(*)(): FromMethod gives back the closure's own code type.
  return {reinterpret_cast<void (*)()>(closure.code()), closure.object()};
}
template <class Closure>
Closure FromMethod(TMethod method) {
  return Closure(reinterpret_cast<typename Closure::Code>(method.Code), method.Data);
}

template <auto Getter>
TMethod GetMethod(TComponent& object) {
  return ToMethod(Read<Getter>(object));
}
template <auto Getter, auto Setter>
void SetMethod(TComponent& object, TMethod method) {
  Write<Setter>(object, FromMethod<ValueOf<Getter>>(method));
}

template <class M>
struct MethodTraits;
template <class C, class... Args>
struct MethodTraits<void (C::*)(Args...)> {
  using Class = C;
  using Closure = TClosure<Args...>;
};

template <auto Method>
TMethod BindMethod(TComponent& self) {
  using Traits = MethodTraits<decltype(Method)>;
  auto* object = static_cast<typename Traits::Class*>(&self);
  return ToMethod(Traits::Closure::template Of<Method>(object));
}

template <class C>
TComponent* CreateComponent(TComponent* owner) {
  return new C(owner);  // the owner frees it; with no owner the caller does
}

template <auto Getter, auto Setter>
constexpr TPropInfo OrdinalProperty(std::string_view name, TPropKind kind, std::int64_t min, std::int64_t max) {
  TPropInfo info;
  info.Name = name;
  info.Kind = kind;
  info.MinValue = min;
  info.MaxValue = max;
  info.GetOrd = &GetOrd<Getter>;
  info.SetOrd = &SetOrd<Getter, Setter>;
  return info;
}

constexpr TPropInfo WithDefault(TPropInfo info, std::int64_t value) {
  info.HasDefault = true;
  info.Default = value;
  return info;
}

}  // namespace Pictavo::TypInfoDetail

template <auto Getter, auto Setter = Getter>
constexpr TPropInfo IntegerProperty(std::string_view name) {
  using V = Pictavo::TypInfoDetail::ValueOf<Getter>;
  static_assert(std::is_integral_v<V> && !std::is_same_v<V, bool>, "IntegerProperty needs an integral value");
  static_assert(sizeof(V) < 8 || std::is_signed_v<V>, "a 64-bit unsigned value does not fit the ordinal range");
  return Pictavo::TypInfoDetail::OrdinalProperty<Getter, Setter>(name, TPropKind::Integer, std::numeric_limits<V>::min(),
                                                         std::numeric_limits<V>::max());
}
template <auto Getter, auto Setter = Getter>
constexpr TPropInfo IntegerProperty(std::string_view name, Pictavo::TypInfoDetail::ValueOf<Getter> defaultValue) {
  return Pictavo::TypInfoDetail::WithDefault(IntegerProperty<Getter, Setter>(name), defaultValue);
}

template <auto Getter, auto Setter = Getter>
constexpr TPropInfo BooleanProperty(std::string_view name, bool defaultValue) {
  static_assert(std::is_same_v<Pictavo::TypInfoDetail::ValueOf<Getter>, bool>, "BooleanProperty needs a bool value");
  return Pictavo::TypInfoDetail::WithDefault(
      Pictavo::TypInfoDetail::OrdinalProperty<Getter, Setter>(name, TPropKind::Boolean, 0, 1), defaultValue ? 1 : 0);
}

template <auto Getter, auto Setter = Getter>
constexpr TPropInfo EnumProperty(std::string_view name, std::span<const std::string_view> memberNames,
                                 Pictavo::TypInfoDetail::ValueOf<Getter> defaultValue) {
  static_assert(std::is_enum_v<Pictavo::TypInfoDetail::ValueOf<Getter>>, "EnumProperty needs an enumeration value");
  TPropInfo info = Pictavo::TypInfoDetail::OrdinalProperty<Getter, Setter>(
      name, TPropKind::Enumeration, 0, static_cast<std::int64_t>(memberNames.size()) - 1);
  info.MemberNames = memberNames;
  return Pictavo::TypInfoDetail::WithDefault(info, static_cast<std::int64_t>(defaultValue));
}

template <auto Getter, auto Setter = Getter>
constexpr TPropInfo StringProperty(std::string_view name) {
  static_assert(std::is_same_v<Pictavo::TypInfoDetail::ValueOf<Getter>, std::string>, "StringProperty needs a std::string");
  TPropInfo info;
  info.Name = name;
  info.Kind = TPropKind::String;
  info.GetStr = &Pictavo::TypInfoDetail::GetStr<Getter>;
  info.SetStr = &Pictavo::TypInfoDetail::SetStr<Setter>;
  return info;
}

template <auto Getter, auto Setter = Getter>
constexpr TPropInfo EventProperty(std::string_view name) {
  using V = Pictavo::TypInfoDetail::ValueOf<Getter>;
  static_assert(Pictavo::TypInfoDetail::IsClosure<V>::value, "EventProperty needs a TClosure");
  TPropInfo info;
  info.Name = name;
  info.Kind = TPropKind::Event;
  info.EventType = &Pictavo::TypInfoDetail::TypeOf<V>;
  info.GetMethod = &Pictavo::TypInfoDetail::GetMethod<Getter>;
  info.SetMethod = &Pictavo::TypInfoDetail::SetMethod<Getter, Setter>;
  return info;
}

template <auto Method>
constexpr TMethodInfo PublishedMethod(std::string_view name) {
  using Traits = Pictavo::TypInfoDetail::MethodTraits<decltype(Method)>;
  return {name, &Pictavo::TypInfoDetail::TypeOf<typename Traits::Closure>, &Pictavo::TypInfoDetail::BindMethod<Method>};
}

template <class C>
constexpr TClassInfo PublishClass(std::string_view className, const TClassInfo& (*parent)(),
                                  std::span<const TPropInfo> properties,
                                  std::span<const TMethodInfo> methods = {}) {
  TClassInfo info{className, parent, properties, methods, nullptr};
  // A new-expression, not is_constructible: components have protected destructors.
  if constexpr (requires(TComponent* owner) { new C(owner); }) info.Create = &Pictavo::TypInfoDetail::CreateComponent<C>;
  return info;
}
