/*
 * Supplies the default component editor and picks the editor for a selected component, falling
 * back to that default when no class is registered.
 */
#include "platform/ide/design_intf.h"

#include "platform/ide/palette.h"

TComponentEditor::TComponentEditor(TComponent* AComponent, IDesigner* ADesigner)
    : FComponent(AComponent), FDesigner(ADesigner) {}

void TComponentEditor::Edit() {
  // Both calls are virtual, so a descendant that overrides only the verb methods still gets a
  // working double click.
  if (GetVerbCount() > 0) ExecuteVerb(0);
}

void TComponentEditor::ExecuteVerb(int) {}

std::string TComponentEditor::GetVerb(int) { return {}; }

int TComponentEditor::GetVerbCount() { return 0; }

void TComponentEditor::Copy() {}

TOwned<TComponentEditor> GetComponentEditor(TComponent& component, IDesigner* designer) {
  const TComponentEditorClass* editorClass = Pictavo::Ide::FindComponentEditorClass(component.PublishedInfo());
  if (editorClass == nullptr) return TOwned<TComponentEditor>(new TComponentEditor(&component, designer));
  return TOwned<TComponentEditor>(editorClass->Create(&component, designer));
}
