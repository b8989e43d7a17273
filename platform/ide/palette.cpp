/*
 * Keeps the palette's pages, component classes and editors in one shared state, filled by the
 * registration calls at the end and read by the query functions. Each entry is stamped with the
 * package current at the time, which TPackageRegistrationScope sets around a package's
 * registrations. Glyphs are attached afterwards, once the class has its entry.
 * RemovePackageEntries uses the stamp to take everything back, and must run while the package's
 * class descriptions are still in memory.
 */
#include "platform/ide/palette.h"

#include <algorithm>

namespace Pictavo::Ide {

namespace {

struct TPaletteItem {
  const TClassInfo* ComponentClass;
  std::string Page;
  TPackageId Package;
  std::optional<TGlyph> Glyph;
};

struct TEditorItem {
  const TClassInfo* ComponentClass;
  TComponentEditorClass Editor;
  TPackageId Package;
};

// The IDE's registries. Everything here runs on the GUI thread, as the IDE's own code does.
struct TPaletteState {
  std::vector<std::string> Pages;
  std::vector<TPaletteItem> Items;  // in registration order
  std::vector<TEditorItem> Editors;
  TPackageId Current = 0;
};

TPaletteState& State() {
  static TPaletteState state;
  return state;
}

// Matches by the address of the class description, not by name. The pointer goes into a vector, so
// it holds only until an item is added or erased.
TPaletteItem* FindItem(const TClassInfo& componentClass) {
  auto& items = State().Items;
  const auto found = std::ranges::find(items, &componentClass, &TPaletteItem::ComponentClass);
  return found == items.end() ? nullptr : &*found;
}

}  // namespace

std::vector<std::string> PalettePages() { return State().Pages; }

std::vector<const TClassInfo*> PaletteClasses(std::string_view page) {
  std::vector<const TClassInfo*> classes;
  for (const TPaletteItem& item : State().Items) {
    if (item.Page == page) classes.push_back(item.ComponentClass);
  }
  return classes;
}

const TClassInfo* FindPaletteClass(std::string_view className) {
  for (const TPaletteItem& item : State().Items) {
    if (SameText(item.ComponentClass->ClassName, className)) return item.ComponentClass;
  }
  return nullptr;
}

std::optional<TGlyph> PaletteGlyph(const TClassInfo& componentClass) {
  const TPaletteItem* item = FindItem(componentClass);
  if (item == nullptr) return std::nullopt;
  return item->Glyph;
}

const TComponentEditorClass* FindComponentEditorClass(const TClassInfo& componentClass) {
  const auto& editors = State().Editors;
  // Climbs from the class to its ancestors, so an editor registered for a base class serves
  // descendants without their own; a root class has a null Parent, which ends the walk.
  for (const TClassInfo* c = &componentClass; c != nullptr; c = c->Parent != nullptr ? &c->Parent() : nullptr) {
    // The latest registration for a class wins.
    const auto found = std::ranges::find(editors.rbegin(), editors.rend(), c, &TEditorItem::ComponentClass);
    if (found != editors.rend()) return &found->Editor;
  }
  return nullptr;
}

// Scopes nest if they end in reverse order: package 3 inside none, then 5 inside 3, takes Current
// through 0, 3, 5, 3, 0.
TPackageRegistrationScope::TPackageRegistrationScope(TPackageId package) : FPrevious(State().Current) {
  State().Current = package;
}

TPackageRegistrationScope::~TPackageRegistrationScope() { State().Current = FPrevious; }

std::vector<const TClassInfo*> PackageClasses(TPackageId package) {
  std::vector<const TClassInfo*> classes;
  for (const TPaletteItem& item : State().Items) {
    if (item.Package == package) classes.push_back(item.ComponentClass);
  }
  return classes;
}

// Does nothing for a class that is not on the palette.
void SetPaletteGlyph(const TClassInfo& componentClass, TGlyph glyph) {
  if (TPaletteItem* item = FindItem(componentClass)) item->Glyph = std::move(glyph);
}

// The order matters: classes are unregistered while the items still point to them, and pages go
// last because their emptiness is judged from the remaining items.
void RemovePackageEntries(TPackageId package) {
  TPaletteState& state = State();
  for (const TPaletteItem& item : state.Items) {
    if (item.Package == package) UnRegisterClass(*item.ComponentClass);
  }
  std::erase_if(state.Items, [&](const TPaletteItem& item) { return item.Package == package; });
  std::erase_if(state.Editors, [&](const TEditorItem& item) { return item.Package == package; });
  // A page that lost its last class goes too, as the IDE's palette shows no empty pages.
  std::erase_if(state.Pages, [&](const std::string& page) { return PaletteClasses(page).empty(); });
}

}  // namespace Pictavo::Ide

// ---- The registration calls of a package's Register ---------------------------------------

using Pictavo::Ide::State;

void RegisterComponents(std::string_view Page, std::span<const TClassInfo* const> ComponentClasses) {
  auto& state = State();
  for (const TClassInfo* componentClass : ComponentClasses) {
    if (componentClass == nullptr) throw EComponentError("RegisterComponents: a class is missing");
    RegisterClass(*componentClass);  // raises for a name another class holds
    // A class already on the palette keeps its first page, package and glyph. The page is created
    // only after this check, so a repeated class never leaves an empty one.
    if (Pictavo::Ide::FindItem(*componentClass) != nullptr) continue;
    if (std::ranges::find(state.Pages, Page) == state.Pages.end()) state.Pages.emplace_back(Page);
    state.Items.push_back({componentClass, std::string(Page), state.Current, std::nullopt});
  }
}

// Repeated registrations are kept, so removing a later package brings the earlier editor back.
void RegisterComponentEditor(const TClassInfo& ComponentClass, const TComponentEditorClass& ComponentEditor) {
  if (ComponentEditor.Create == nullptr) throw EComponentError("RegisterComponentEditor: the editor has no constructor");
  State().Editors.push_back({&ComponentClass, ComponentEditor, State().Current});
}
