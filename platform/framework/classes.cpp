/*
 * Keeps the tree of owned components consistent and decides when a component may be deleted.
 * Construction links a component into its owner's list, destruction unlinks it, and a dying owner
 * deletes what its own list still holds. Free asks CanFreeNow first; a refusal leaves a pending
 * mark, which the end of the last busy guard picks up through BusyEnded. Component lookup and the
 * string list share one ASCII case-insensitive comparison.
 */
#include "platform/framework/classes.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii_text.h"
#include "platform/framework/typinfo.h"

bool SameText(std::string_view a, std::string_view b) { return Pictavo::SameTextAscii(a, b); }

namespace {
void CheckListIndex(int index, int count) {
  if (index < 0 || index >= count) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

bool IsValidIdent(std::string_view name) {
  // Both tests take unsigned char because the C character functions are undefined for negative
  // values, which a plain char may hold.
  auto start = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
  auto rest = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
  return !name.empty() && start(static_cast<unsigned char>(name.front())) &&
         std::all_of(name.begin() + 1, name.end(), [&](char c) { return rest(static_cast<unsigned char>(c)); });
}

void TObject::Free() {
  if (CanFreeNow()) delete this;
}

// ---- TComponent ------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

// Owned components go while this one is still in its owner's list. FOwner is already null when the
// owner itself is doing the deleting.
TComponent::~TComponent() {
  Destroying();
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

std::string_view TComponent::ClassName() const { return PublishedInfo().ClassName; }

void TComponent::DestroyComponents() {
  // The last inserted goes first; each leaves the list before its destructor runs, so it does
  // not try to remove itself again and code in its destructor sees a consistent owner.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    FComponents.pop_back();
    last->FOwner = nullptr;
    // Deletes directly, without asking CanFreeNow: TreeBusy has already looked at the whole tree
    // when Free started this.
    delete last;
  }
}

void TComponent::InsertComponent(TComponent* component) {
  FComponents.push_back(component);
  component->FOwner = this;
  // A component made for a form that is being designed is being designed too, also when the
  // form reader creates it.
  if (FComponentState.Contains(csDesigning)) component->SetDesigning(true);
}

void TComponent::RemoveComponent(TComponent* component) {
  std::erase(FComponents, component);
  component->FOwner = nullptr;
}

TComponent* TComponent::Components(int index) const {
  CheckListIndex(index, ComponentCount());
  return FComponents[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* component : FComponents) {
    if (SameText(component->FName, name)) return component;
  }
  return nullptr;
}

void TComponent::SetName(std::string_view name) {
  if (name == FName) return;
  if (!name.empty() && !IsValidIdent(name)) {
    throw EComponentError("Component name \"" + std::string(name) + "\" is not a valid identifier");
  }
  if (FOwner != nullptr && !name.empty()) {
    TComponent* same = FOwner->FindComponent(name);
    // A change of case only, "edit1" to "Edit1", finds the component itself and is let through. A
    // throw leaves the old name in place.
    if (same != nullptr && same != this) {
      throw EComponentError("A component named " + std::string(name) + " already exists");
    }
  }
  FName = name;
}

void TComponent::SetDesigning(bool designing) {
  if (designing) {
    FComponentState.Include(csDesigning);
  } else {
    FComponentState.Exclude(csDesigning);
  }
  for (TComponent* component : FComponents) component->SetDesigning(designing);
}

// Unlike SetDesigning, this does not reach the owned components.
void TComponent::SetLoading(bool loading) {
  if (loading) {
    FComponentState.Include(csLoading);
  } else {
    FComponentState.Exclude(csLoading);
  }
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

// ---- Deferred Free ---------------------------------------------------------------------

bool TComponent::TreeBusy() const {
  return FBusyCount > 0 || std::ranges::any_of(FComponents, [](const TComponent* c) { return c->TreeBusy(); });
}

bool TComponent::CanFreeNow() {
  if (!TreeBusy()) return true;
  FFreePending = true;
  return false;
}

TComponent::TBusy::TBusy(TComponent& component) : FComponent(component) { ++FComponent.FBusyCount; }

TComponent::TBusy::~TBusy() {
  // Guards nest: with two alive the count goes 2, 1, 0, and only the last step calls BusyEnded.
  // That call may delete the component, so nothing may touch it afterwards.
  if (--FComponent.FBusyCount == 0) FComponent.BusyEnded();
}

void TComponent::BusyEnded() {
  // Pending components in the owner chain, the highest first: freeing the highest frees the
  // others with it; when it is still busy through another branch, a lower one may go alone.
  std::vector<TComponent*> pending;
  // The walk starts at this component, so the list runs from lowest to highest and is read
  // backwards below.
  for (TComponent* c = this; c != nullptr; c = c->FOwner) {
    if (c->FFreePending) pending.push_back(c);
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    if (!(*it)->TreeBusy()) {
      delete *it;
      // One deletion must end the loop: the lower entries, and this object too, may have gone with
      // it.
      return;
    }
  }
}

// ---- TStringList -----------------------------------------------------------------------

int TStringList::Add(std::string_view s) {
  FStrings.emplace_back(s);
  return Count() - 1;
}

const std::string& TStringList::Strings(int index) const {
  CheckListIndex(index, Count());
  return FStrings[static_cast<std::size_t>(index)];
}

int TStringList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i) {
    // With duplicates the lowest index wins.
    if (SameText(FStrings[static_cast<std::size_t>(i)], s)) return i;
  }
  return -1;
}
