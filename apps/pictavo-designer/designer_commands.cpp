/*
 * Carries out the commands of a command-line designer: it looks at a component package, lists its
 * palette, saves glyphs, and creates a component to show its verbs, properties or form text.
 * RunDesignerCommand picks the function by name, and results go to standard output. Commands give
 * up by throwing TCommandError, which RunDesignerCommand turns into a message and an exit code.
 * All but info install the package first and hold it while they use its classes. Verbs, Properties
 * and Form share WithDesignComponent, which sets up the component and passes it to their lambda.
 */
#include "designer_commands.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "platform/framework/form_stream.h"
#include "platform/ide/form_designer.h"
#include "platform/ide/object_inspector.h"
#include "platform/ide/package_loader.h"
#include "png_file.h"

namespace {

using namespace Pictavo::Ide;

// Thrown by the commands for a problem the user must hear about; main turns it into the exit code.
struct TCommandError {
  std::string Message;
  // A plain failure unless the thrower says otherwise; mistakes in the arguments pass kExitUsage
  // instead.
  int ExitCode = kExitFailure;
};

std::string PackageFile(const TDesignerOptions& options) {
  return options.PackageFile.empty() ? PackageFileName("PDPictavo") : options.PackageFile;
}

// Only a failed install ends the command. Glyph problems go to standard error as warnings, so they
// do not mix with the results. The caller must keep the returned package for as long as it uses
// the classes.
std::unique_ptr<TDesignPackage> Install(const TDesignerOptions& options) {
  std::string error;
  auto package = TDesignPackage::Install(PackageFile(options), error);
  if (package == nullptr) throw TCommandError{error};
  for (const std::string& problem : package->GlyphProblems()) std::cerr << "pictavo-designer: glyph of " << problem << "\n";
  return package;
}

// Turns a missing class into an error, so callers get a reference and need no null test. They call
// it with the package installed.
const TClassInfo& PaletteClass(std::string_view name) {
  const TClassInfo* componentClass = FindPaletteClass(name);
  if (componentClass == nullptr) throw TCommandError{"Class " + std::string(name) + " is not on the palette."};
  return *componentClass;
}

// Checks the lower bound only; extra arguments pass, and a command that minds them must test for
// itself, as Verbs does.
void RequireArguments(std::span<const std::string_view> arguments, std::size_t count, std::string_view what) {
  if (arguments.size() < count) throw TCommandError{std::string(what), kExitUsage};
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Takes the optional itself so that Palette can list a class without a glyph and go on, where
// Glyph treats the same case as an error.
std::string GlyphText(const std::optional<TGlyph>& glyph) {
  if (!glyph) return "no glyph";
  return "glyph " + std::to_string(glyph->Width) + " x " + std::to_string(glyph->Height) + ", " +
         std::to_string(glyph->BitCount) + " bits, " + std::to_string(glyph->Colors) + " colours";
}

// The package information and the version are each optional, and a missing one gets a line saying
// so rather than failing the command.
int Info(const TDesignerOptions& options) {
  std::string error;
  // A package is only read here, not installed: run-time packages can be looked at too.
  const auto module = TPackageModule::Load(PackageFile(options), error);
  if (module == nullptr) throw TCommandError{error};
  std::cout << "Package: " << module->Name() << "\n";
  std::cout << "Description: " << module->Description() << "\n";
  if (const auto& info = module->PackageInfo()) {
    // Neither flag set means the package serves both uses. Should both be set, design-time only is
    // shown.
    const bool designOnly = (info->Flags & pfDesignOnly) != 0, runOnly = (info->Flags & pfRunOnly) != 0;
    std::cout << "Kind: " << (designOnly ? "design-time only" : runOnly ? "run-time only" : "run-time and design-time")
              << "\n";
    std::cout << "Requires: " << Join(info->Requires) << "\n";
    std::cout << "Contains: " << Join(info->Contains) << "\n";
  } else {
    std::cout << "Kind: no package information\n";
  }
  if (const auto& version = module->VersionInfo()) {
    std::cout << "File version: " << VersionText(version->FileVersion) << "\n";
    std::cout << "Product version: " << VersionText(version->ProductVersion) << "\n";
    for (const auto& [language, codePage] : version->Translations) {
      // std::hex stays in force on the stream, so std::dec must follow before the code page:
      // language 1033 prints as 409, code page 1252 as 1252.
      std::cout << "Language: " << std::hex << language << std::dec << ", code page " << codePage << "\n";
    }
  } else {
    std::cout << "Version: none\n";
  }
  return kExitOk;
}

// The package is held in a local to the end, because the class pointers and glyphs are used
// throughout the loops.
int Palette(const TDesignerOptions& options) {
  const auto package = Install(options);
  std::cout << "Package " << package->Module().Name() << ": " << package->Module().Description() << "\n";
  for (const std::string& page : PalettePages()) {
    std::cout << "Page " << page << "\n";
    for (const TClassInfo* componentClass : PaletteClasses(page)) {
      std::cout << "  " << componentClass->ClassName << "  " << GlyphText(PaletteGlyph(*componentClass)) << "\n";
    }
  }
  return kExitOk;
}

// The argument count is checked before the install, so a wrong call is reported without loading a
// package. The file's extension is looked at only once the glyph has been found.
int Glyph(const TDesignerOptions& options, std::span<const std::string_view> arguments) {
  RequireArguments(arguments, 2, "glyph needs a class and a file name");
  const auto package = Install(options);
  const TClassInfo& componentClass = PaletteClass(arguments[0]);
  const auto glyph = PaletteGlyph(componentClass);
  if (!glyph) throw TCommandError{"Class " + std::string(componentClass.ClassName) + " has no glyph."};
  const std::string file(arguments[1]);
  std::string error;
  // The comparison minds case: "a.png" matches, while "a.PNG" ends in the usage error below.
  if (file.ends_with(".png")) {
    if (!WriteGlyphPng(*glyph, file, error)) throw TCommandError{error};
  } else if (file.ends_with(".bmp")) {
    const auto bytes = glyph->BmpFile();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test brings out errors of the last flush; a failed open shows in the same
    // test.
    out.close();
    if (!out) throw TCommandError{"cannot write " + file};
  } else {
    throw TCommandError{"the glyph file must end in .png or .bmp", kExitUsage};
  }
  std::cout << "Wrote " << file << ": " << GlyphText(glyph) << "\n";
  return kExitOk;
}

// Sets NAME=VALUE arguments through the object inspector; any that does not take fails the command.
void SetProperties(TComponent& component, std::span<const std::string_view> assignments) {
  // Applied in the order given. The first one that fails ends the loop by throwing, and the
  // component is then discarded with its designer.
  for (const std::string_view assignment : assignments) {
    const auto equals = assignment.find('=');
    // Splits at the first equals sign, so "Caption=a=b" sets Caption to "a=b" and "Caption=" sets
    // an empty text. "=b" has no name and is refused.
    if (equals == std::string_view::npos || equals == 0) {
      throw TCommandError{"'" + std::string(assignment) + "' is not NAME=VALUE", kExitUsage};
    }
    const TSetOutcome outcome =
        SetPropertyText(component, assignment.substr(0, equals), assignment.substr(equals + 1));
    if (outcome.Result != TSetResult::Set) throw TCommandError{outcome.Message};
  }
}

// Runs `work` on a new design component of the class named by arguments[0], with the other
// arguments set as properties. The form goes before the package: the component's code is the package's.
template <class Work>
int WithDesignComponent(const TDesignerOptions& options, std::span<const std::string_view> arguments, Work work) {
  RequireArguments(arguments, 1, "a class name is needed");
  // Locals are destroyed in reverse order, so package must stay declared before designer for the
  // form to go first.
  const auto package = Install(options);
  const TClassInfo& componentClass = PaletteClass(arguments[0]);
  TFormDesigner designer;
  TComponent* component = designer.CreateComponent(componentClass);
  if (component == nullptr) throw TCommandError{"Class " + std::string(componentClass.ClassName) + " cannot be created."};
  // The argument check above guarantees arguments[0], so subspan(1) is valid and simply empty when
  // no properties were given.
  SetProperties(*component, arguments.subspan(1));
  // The component and designer live only until this returns, so work must not keep references to
  // them; its result becomes the exit code.
  return work(designer, *component);
}

int Verbs(const TDesignerOptions& options, std::span<const std::string_view> arguments) {
  // Without this test WithDesignComponent would take the extra arguments as properties to set. A
  // missing class name is left for it to report.
  if (arguments.size() > 1) throw TCommandError{"verbs takes a class name only", kExitUsage};
  return WithDesignComponent(options, arguments, [](TFormDesigner& designer, TComponent& component) {
    const auto editor = GetComponentEditor(component, &designer);
    std::cout << component.Name() << ": " << editor->ClassName() << "\n";
    for (int i = 0; i < editor->GetVerbCount(); ++i) std::cout << "  " << i << ": " << editor->GetVerb(i) << "\n";
    return kExitOk;
  });
}

// Lists the values after the NAME=VALUE arguments were applied, so it also shows what the
// component made of them.
int Properties(const TDesignerOptions& options, std::span<const std::string_view> arguments) {
  return WithDesignComponent(options, arguments, [](TFormDesigner&, TComponent& component) {
    for (const TPropInfo* property : PublishedProperties(component.PublishedInfo())) {
      std::cout << property->Name << " = " << PropertyText(component, *property) << "\n";
    }
    return kExitOk;
  });
}

// Writes the designer's whole form and not just the component, which is why the lambda leaves its
// second parameter unnamed. Without an output file the bare text goes to standard output, with no
// "Wrote" line mixed in.
int Form(const TDesignerOptions& options, std::span<const std::string_view> arguments) {
  return WithDesignComponent(options, arguments, [&](TFormDesigner& designer, TComponent&) {
    const std::string text = WriteComponentToText(designer.Form());
    if (options.OutFile.empty()) {
      std::cout << text;
      return kExitOk;
    }
    std::ofstream out(options.OutFile, std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw TCommandError{"cannot write " + options.OutFile};
    std::cout << "Wrote " << options.OutFile << "\n";
    return kExitOk;
  });
}

}  // namespace

// The command name must match exactly. TCommandError does not derive from std::exception, so it
// needs its own handler; other standard exceptions end as kExitFailure.
int RunDesignerCommand(const TDesignerOptions& options, std::string_view command,
                       std::span<const std::string_view> arguments) {
  try {
    if (command == "info") return Info(options);
    if (command == "palette") return Palette(options);
    if (command == "glyph") return Glyph(options, arguments);
    if (command == "verbs") return Verbs(options, arguments);
    if (command == "properties") return Properties(options, arguments);
    if (command == "form") return Form(options, arguments);
    // Thrown inside the try block, so an unknown command takes the same way out as a failing one,
    // with the usage exit code.
    throw TCommandError{"unknown command " + std::string(command), kExitUsage};
  } catch (const TCommandError& error) {
    std::cerr << "pictavo-designer: " << error.Message << "\n";
    return error.ExitCode;
  } catch (const std::exception& error) {
    std::cerr << "pictavo-designer: " << error.what() << "\n";
    return kExitFailure;
  }
}
