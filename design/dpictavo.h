#pragma once
// DPictavo, the registration unit of the design-time package: Register puts TPictavo on the
// palette page "Vardel" and gives it TPictavoEditor, whose two context-menu entries only inform.
#include <string>
#include <string_view>

#include "platform/ide/design_intf.h"
#include "protocol/pictavo_version.h"

#if defined(_WIN32)
#define PICTAVO_DESIGN_EXPORT __declspec(dllexport)
#else
#define PICTAVO_DESIGN_EXPORT __attribute__((visibility("default")))
#endif

namespace Pictavo {

// The palette page and the component version the editor names.
inline constexpr std::string_view kPalettePage = "Vardel";
inline constexpr std::string_view kComponentVersion = kPictavoVersionText;

class TPictavoEditor : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
  std::string_view ClassName() const override { return "TPictavoEditor"; }

  // 0: the component and its version; 1: the author credit; no caption for other indexes.
  std::string GetVerb(int Index) override;
  int GetVerbCount() override;

  static const TComponentEditorClass& EditorClassInfo();

 protected:
  ~TPictavoEditor() override = default;
};

void Register();

}  // namespace Pictavo

// What the IDE looks up by name when it loads the package.
extern "C" PICTAVO_DESIGN_EXPORT void Register();
