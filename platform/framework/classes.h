#pragma once
// The framework's base classes: TObject, TComponent (owner, owned components, Name, Tag,
// ComponentState, Loaded) and TStringList.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/closure.h"
#include "platform/framework/sysutils.h"
#include "platform/windows/unwinding_member.h"  // 32-bit Windows: exceptions cross modules

class TObject;
using TNotifyEvent = TClosure<TObject*>;
struct TClassInfo;  // the published-property description, typinfo.h

// Framework objects are destroyed with Free(), never with delete: a component that is busy
// (its code is still on the stack, for instance inside an event it fired) defers its own
// destruction until it is no longer busy.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual std::string_view ClassName() const { return "TObject"; }
  // Destroys the object, or marks it to be destroyed once it is no longer busy. Call it
  // through a pointer known to be non-null; FreeAndNil accepts null.
  void Free();

 protected:
  virtual ~TObject() = default;
  // Decides whether Free destroys now; TComponent defers while busy.
  virtual bool CanFreeNow() { return true; }
};

// Frees the object (nothing for null) and clears the caller's pointer first, so that code
// running during the destruction never sees a pointer to a dying object.
template <class T>
void FreeAndNil(T*& object) {
  TObject* o = object;
  object = nullptr;
  if (o != nullptr) o->Free();
}

// Owning pointer for framework objects: std::unique_ptr that frees with Free().
struct TFreeDeleter {
  void operator()(TObject* object) const {
    if (object != nullptr) object->Free();
  }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

enum TComponentStateItem : std::uint8_t { csLoading, csReading, csWriting, csDestroying, csDesigning };

class TComponentState {
 public:
  bool Contains(TComponentStateItem item) const { return (FBits & Bit(item)) != 0; }
  void Include(TComponentStateItem item) { FBits |= Bit(item); }
  void Exclude(TComponentStateItem item) { FBits &= ~Bit(item); }

 private:
  static constexpr std::uint32_t Bit(TComponentStateItem item) { return 1u << item; }
  std::uint32_t FBits = 0;
};

using EComponentError = TExceptionClass<Exception, "EComponentError">;

// A component belongs to its owner: the owner destroys the components it owns, the last one
// inserted first, and a component destroyed on its own leaves its owner's list.
//
// Busy components and their owners: while a TBusy guard lives on a component, Free() on it
// only marks it pending, and the end of the last guard destroys it. Free() on an owner is
// deferred in the same way while any component it owns (at any depth) is busy, because the
// busy component's code may still call its owner (event handlers are usually methods of the
// owning form). When the last guard in such a tree ends, the highest pending component in the
// busy component's owner chain is destroyed, with everything it owns.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  // The class name as the class publishes it (PublishedInfo); classes that publish nothing
  // override ClassName directly.
  std::string_view ClassName() const override;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  // An empty name or an identifier (letter or '_', then letters, digits, '_'), unique among
  // the owner's components (ASCII case-insensitive); otherwise EComponentError.
  void SetName(std::string_view name);
  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t tag) { FTag = tag; }
  const TComponentState& ComponentState() const { return FComponentState; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;        // raises EListError out of range
  TComponent* FindComponent(std::string_view name) const;  // ASCII case-insensitive; null when absent

  // The designer marks components it creates (the mark reaches the owned components too);
  // the form reader marks those it is loading.
  void SetDesigning(bool designing);
  void SetLoading(bool loading);

  // Called once the component has been read from a form file; clears csLoading.
  virtual void Loaded();

  // The published properties of the component's class (typinfo.h). TComponent publishes
  // Name and Tag; a class with published properties overrides this.
  virtual const TClassInfo& PublishedInfo() const;
  static const TClassInfo& ClassInfo();

  // Busy guard: while at least one is alive, Free() is deferred until the last one ends.
  class TBusy {
   public:
    explicit TBusy(TComponent& component);
    ~TBusy();
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

   private:
    TComponent& FComponent;
  };
  bool FreePending() const { return FFreePending; }

 protected:
  ~TComponent() override;  // destroys the owned components first
  bool CanFreeNow() override;
  // Marks the component as being destroyed; descendants that must release their own
  // resources before the owned components go call this and DestroyComponents first.
  void Destroying() { FComponentState.Include(csDestroying); }
  void DestroyComponents();

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  bool TreeBusy() const;
  void BusyEnded();

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::string FName;
  std::intptr_t FTag = 0;
  TComponentState FComponentState;
  int FBusyCount = 0;
  bool FFreePending = false;
};

class TStringList : public TObject {
 public:
  std::string_view ClassName() const override { return "TStringList"; }
  int Count() const { return static_cast<int>(FStrings.size()); }
  int Add(std::string_view s);                  // returns the index of the new string
  void Clear() { FStrings.clear(); }
  const std::string& Strings(int index) const;  // raises EListError out of range
  const std::string& operator[](int index) const { return Strings(index); }
  int IndexOf(std::string_view s) const;        // ASCII case-insensitive, -1 when absent
  const std::vector<std::string>& Items() const { return FStrings; }

 private:
  std::vector<std::string> FStrings;
};

// ASCII case-insensitive equality, as the framework compares names.
bool SameText(std::string_view a, std::string_view b);
// A letter or '_', then letters, digits or '_': what a component name must be.
bool IsValidIdent(std::string_view name);
