/*
 * Keeps one form under design and drops uniquely named components on it, counting each drop as a
 * modification.
 */
#include "platform/ide/form_designer.h"

namespace Pictavo::Ide {

std::string NewComponentName(const TComponent& owner, std::string_view className) {
  std::string_view base = className;
  if (base.size() > 1 && (base[0] == 'T' || base[0] == 't')) base.remove_prefix(1);
  // The search restarts at 1 each time, so gaps are filled: with Pictavo1 and Pictavo3 on the
  // form, the next name is Pictavo2.
  for (int number = 1;; ++number) {
    std::string name = std::string(base) + std::to_string(number);
    if (owner.FindComponent(name) == nullptr) return name;
  }
}

TFormDesigner::TFormDesigner() : FForm(new TForm(nullptr)) {
  FForm->SetName("Form1");
  FForm->SetDesigning(true);
}

TFormDesigner::~TFormDesigner() = default;

TComponent* TFormDesigner::CreateComponent(const TClassInfo& componentClass) {
  if (componentClass.Create == nullptr) return nullptr;
  TComponent* component = componentClass.Create(FForm.get());
  component->SetName(NewComponentName(*FForm, componentClass.ClassName));
  component->SetDesigning(true);
  Modified();
  return component;
}

}  // namespace Pictavo::Ide
