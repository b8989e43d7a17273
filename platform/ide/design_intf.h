#pragma once
// The IDE's design-time interfaces that a design-time package uses: the component editor base
// class, the form designer it works for, and the registration calls of a package's Register.
#include <span>
#include <string>
#include <string_view>

#include "platform/framework/classes.h"
#include "platform/framework/typinfo.h"

// The form designer of the form being designed, as an editor sees it.
class IDesigner {
 public:
  virtual TComponent* GetRoot() const = 0;  // the form
  // The editor changed the form: the IDE marks it for saving.
  virtual void Modified() = 0;

 protected:
  ~IDesigner() = default;
};

// The editor the IDE creates for a selected component: it adds verbs to the component's
// context menu and answers a double click. Virtual operations in slot order: Create (the
// editor class's factory, TComponentEditorClass), Edit, ExecuteVerb, GetVerb, GetVerbCount, Copy.
class TComponentEditor : public TObject {
 public:
  TComponentEditor(TComponent* AComponent, IDesigner* ADesigner);
  std::string_view ClassName() const override { return "TComponentEditor"; }

  // A double click: runs the first verb when there is one.
  virtual void Edit();
  // A chosen context-menu entry; the base editor has none, so it does nothing.
  virtual void ExecuteVerb(int Index);
  // The caption of entry Index (the IDE asks only below GetVerbCount); empty in the base editor.
  virtual std::string GetVerb(int Index);
  virtual int GetVerbCount();
  // Copying the component to the clipboard: the base editor adds nothing to what the IDE copies.
  virtual void Copy();

  TComponent* Component() const { return FComponent; }
  IDesigner* Designer() const { return FDesigner; }

 protected:
  ~TComponentEditor() override = default;

 private:
  TComponent* FComponent;
  IDesigner* FDesigner;
};

// A component editor class: its name and its virtual constructor, Create(component, designer).
struct TComponentEditorClass {
  std::string_view ClassName;
  TComponentEditor* (*Create)(TComponent* AComponent, IDesigner* ADesigner) = nullptr;
};

template <class Editor>
constexpr TComponentEditorClass EditorClass(std::string_view className) {
  return {className, [](TComponent* component, IDesigner* designer) -> TComponentEditor* {
            return new Editor(component, designer);  // the IDE owns it and frees it with Free()
          }};
}

// Puts the classes on the palette page (created on first use) and registers them with the
// framework's class registry, so that form files can name them. A class already on the palette
// stays where it is. Raises EComponentError for a class whose name another class holds.
void RegisterComponents(std::string_view Page, std::span<const TClassInfo* const> ComponentClasses);
// The editor for components of the class and its descendants; a later registration for the
// same class replaces an earlier one.
void RegisterComponentEditor(const TClassInfo& ComponentClass, const TComponentEditorClass& ComponentEditor);

// The editor the IDE uses for `component`: the one registered for its class or its nearest
// ancestor, else a base TComponentEditor.
TOwned<TComponentEditor> GetComponentEditor(TComponent& component, IDesigner* designer);
