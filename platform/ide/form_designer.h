#pragma once
// The IDE's form designer: a form being designed, onto which components are dropped from the
// palette, and the IDesigner that component editors report changes to.
#include <string>

#include "platform/framework/classes.h"
#include "platform/framework/forms.h"
#include "platform/framework/typinfo.h"
#include "platform/ide/design_intf.h"

namespace Pictavo::Ide {

class TFormDesigner final : public IDesigner {
 public:
  // A new form "Form1", marked as being designed.
  TFormDesigner();
  ~TFormDesigner();  // frees the form with its components
  TFormDesigner(const TFormDesigner&) = delete;
  TFormDesigner& operator=(const TFormDesigner&) = delete;

  TForm& Form() const { return *FForm; }
  TComponent* GetRoot() const override { return FForm.get(); }
  void Modified() override { ++FModifiedCount; }
  int ModifiedCount() const { return FModifiedCount; }

  // Drops a component of the class on the form: owned by the form, named after its class
  // ("TPictavo" gives "Pictavo1", then "Pictavo2"), marked csDesigning. Null when the class
  // has no constructor the designer can call.
  TComponent* CreateComponent(const TClassInfo& componentClass);

 private:
  TOwned<TForm> FForm;
  int FModifiedCount = 0;
};

// The name the designer gives the next component of a class on `owner`.
std::string NewComponentName(const TComponent& owner, std::string_view className);

}  // namespace Pictavo::Ide
