/*
 * Supplies the component editor's menu captions and registers the component with its palette page
 * and editor; the exported C function only forwards to the namespaced one.
 */
#include "design/dpictavo.h"

#include "component/pictavo.h"

namespace Pictavo {

std::string TPictavoEditor::GetVerb(int Index) {
  switch (Index) {
    case 0:
      return "TPictavo version " + std::string(kComponentVersion);
    case 1:
      return "Written by Vardel (TSolvaneComponents)";
    default:
      return {};  // the IDE asks only below GetVerbCount
  }
}

// Must match the captions in GetVerb: a case added there stays unreachable until this count grows.
int TPictavoEditor::GetVerbCount() { return 2; }

const TComponentEditorClass& TPictavoEditor::EditorClassInfo() {
  static constexpr TComponentEditorClass kClass = EditorClass<TPictavoEditor>("TPictavoEditor");
  return kClass;
}

void Register() {
  const TClassInfo* const classes[] = {&TPictavo::ClassInfo()};
  RegisterComponents(kPalettePage, classes);
  RegisterComponentEditor(TPictavo::ClassInfo(), TPictavoEditor::EditorClassInfo());
}

}  // namespace Pictavo

extern "C" void Register() { Pictavo::Register(); }
