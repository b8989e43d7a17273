#pragma once
// The framework's base classes: TObject, TComponent (owner, owned components, Name, Tag,
// ComponentState, Loaded) and TStringList.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/closure.h"

class TObject;
using TNotifyEvent = TClosure<TObject*>;

// Framework objects are destroyed with Free(), never with delete: a component that is busy
// (its code is still on the stack, for instance inside an event it fired) defers its own
// destruction until it is no longer busy.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual std::string_view ClassName() const { return "TObject"; }
  // Destroys the object; nothing happens for a null pointer.
  void Free();

 protected:
  virtual ~TObject() = default;
  // Decides whether Free destroys now; TComponent defers while busy.
  virtual bool CanFreeNow() { return true; }
  friend void FreeAndNil(TObject*&);
};

template <class T>
void FreeAndNil(T*& object) {
  TObject* o = object;
  object = nullptr;
  o->Free();
}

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

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  std::string_view ClassName() const override { return "TComponent"; }

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(std::string_view name);
  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t tag) { FTag = tag; }
  const TComponentState& ComponentState() const { return FComponentState; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;
  TComponent* FindComponent(std::string_view name) const;

  // The designer marks components it creates; the form reader marks those it is loading.
  void SetDesigning(bool designing);
  void SetLoading(bool loading);

  // Called once the component has been read from a form file.
  virtual void Loaded();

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

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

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
  int Add(std::string_view s);
  void Clear() { FStrings.clear(); }
  const std::string& Strings(int index) const;  // raises EListError out of range
  const std::string& operator[](int index) const { return Strings(index); }
  int IndexOf(std::string_view s) const;        // ASCII case-insensitive, -1 when absent
  const std::vector<std::string>& Items() const { return FStrings; }

 private:
  std::vector<std::string> FStrings;
};
