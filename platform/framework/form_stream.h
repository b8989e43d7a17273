#pragma once
// Form streaming in the framework's text form-file format:
//
//   object Form1: TForm1
//     object Pictavo1: TPictavo
//       XRes = 300
//       PixelType = ptGray
//       Manufacturer = 'Vardel'#39's'
//       OnCapture = Form1Capture
//     end
//   end
//
// Values: integers (decimal, or $hex, with an optional sign), identifiers (enumeration
// members, True/False, handler names), and strings: quoted pieces with '' for a quote and
// #nnn (or #$hh) character codes, side by side, or joined with '+' across lines. Keywords
// and names compare without regard to ASCII case. The published properties are described in
// typinfo.h.
#include <string>
#include <string_view>

#include "platform/framework/classes.h"
#include "platform/framework/sysutils.h"

using EFilerError = TExceptionClass<EStreamError, "EFilerError">;

// A form file that cannot be read: the message names the line (from 1) and, where there is
// one, the property, which are also kept apart for callers that show them.
class EReadError : public EFilerError {
 public:
  EReadError(int line, std::string propertyName, const std::string& problem);
  const char* ClassName() const override { return "EReadError"; }
  int Line() const { return FLine; }
  const std::string& PropertyName() const { return FPropertyName; }

 private:
  int FLine;
  std::string FPropertyName;
};

using EWriteError = TExceptionClass<EFilerError, "EWriteError">;

// Writes the component and, nested, the components it owns. Each published property is
// written in declared order (Name, in the object header, and Tag first) when it differs from
// its default: strings when not empty, enumerations by member name, events when assigned, by
// the name under which the component's class or one of its owners' classes publishes the
// handler. Raises EWriteError for a handler published nowhere, or an enumeration value that
// has no member name.
std::string WriteComponentToText(TComponent& component);

// Fills components from the text:
// - A top-level object of the root's class describes the root itself; any other top-level
//   object is a component owned by the root. A nested object is a component owned by the
//   object around it.
// - A component is looked up by name among its owner's components and filled; when there is
//   none it is created through the class registry (typinfo.h) and named.
// - Every value is assigned through the property's setter, so a value that a setter refuses
//   shows its box and the field keeps its value; handler names are resolved against the
//   published methods of the component's class and of its owners' classes.
// - csLoading is set on each component while it is read; when all is read it is cleared and
//   Loaded is called on each component, in the order they were read.
// Bad input (syntax, an unknown class, property, member name or handler, a wrong type, a
// number out of the property's range, an unterminated object or string, objects nested more
// than 256 deep) raises EReadError
// before any component changes. Should a setter raise while the values are assigned, the
// EReadError names its line and property; the components created by this read are then
// freed, the others keep the values assigned so far, csLoading is cleared on all, and no
// Loaded is called.
void ReadComponentsFromText(std::string_view text, TComponent& root);
