/*
 * Loads package libraries, reads their descriptive resources and installs design-time packages in
 * the IDE. Install checks the package information, the list of installed ids and the Register
 * export, then runs Register under the package's id and looks up a glyph for each class
 * registered. A failed step returns null with the reason in `error`. The installed list is shared
 * with the destructor, which takes the package's registrations back.
 */
#include "platform/ide/package_loader.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <vector>

#include "platform/ide/glyph.h"
#include "platform/ide/package_resources.h"

namespace Pictavo::Ide {

namespace {

using TRegisterProc = void (*)();

bool Loaded(HMODULE module) { return HandleValue(module) >= kLowestHandleValue; }

std::vector<TPackageId>& InstalledPackages() {
  static std::vector<TPackageId> installed;
  return installed;
}

}  // namespace

std::string GlyphResourceName(std::string_view className) {
  std::string name(className);
  // toupper is undefined for negative values other than EOF, hence the unsigned char parameter.
  // "TPictavo" becomes "TPICTAVO".
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

std::string PackageFileName(std::string_view packageName) {
#if defined(_WIN32)
  return std::string(packageName) + ".dll";
#else
  return "lib" + std::string(packageName) + ".so";
#endif
}

// ---- TPackageModule -----------------------------------------------------------------------

TPackageModule::TPackageModule(HMODULE module, std::string fileName)
    : FModule(module), FFileName(std::move(fileName)), FName(PackageNameFromFile(FFileName)) {
  // None of the three resources is required here: one that is absent leaves its field as it was.
  // Install is what insists on PACKAGEINFO.
  if (const auto description = Resource(TResourceType::RCData, "DESCRIPTION")) {
    FDescription = ReadUtf16Text(*description).value_or("");
  }
  if (const auto info = Resource(TResourceType::RCData, "PACKAGEINFO")) FPackageInfo = ParsePackageInfo(*info);
  if (const auto version = Resource(TResourceType::Version, "#1")) FVersionInfo = ParseVersionInfo(*version);
}

std::unique_ptr<TPackageModule> TPackageModule::Load(std::string_view fileName, std::string& error) {
  const std::string name(fileName);
  const HMODULE module = LoadLibraryA(name.c_str());
  if (!Loaded(module)) {
    error = "Package " + name + " not found, or it cannot be loaded.";
    return nullptr;
  }
  return std::unique_ptr<TPackageModule>(new TPackageModule(module, name));
}

TPackageModule::~TPackageModule() { FreeLibrary(FModule); }

std::optional<std::span<const std::uint8_t>> TPackageModule::Resource(TResourceType type,
                                                                      std::string_view name) const {
  return FindPackageResource(FModule, FName, type, name);
}

// ---- TDesignPackage -----------------------------------------------------------------------

std::unique_ptr<TDesignPackage> TDesignPackage::Install(std::string_view fileName, std::string& error) {
  // Until the package object takes it over, `module` owns the library, so each early return below
  // also unloads it.
  auto module = TPackageModule::Load(fileName, error);
  if (module == nullptr) return nullptr;
  // Still usable in the catch blocks: moving the unique_ptr later leaves the module object where
  // it is.
  const std::string& name = module->Name();
  if (!module->PackageInfo()) {
    error = std::string(fileName) + " is not a package: it has no readable package information.";
    return nullptr;
  }
  if ((module->PackageInfo()->Flags & pfRunOnly) != 0) {
    error = "Package " + name + " is a run-time only package and cannot be installed.";
    return nullptr;
  }
  const TPackageId id = HandleValue(module->Module());
  // Loading a library again yields the same handle, which is why the handle can serve as the id.
  // Returning here gives up only the extra reference, and the installed package stays loaded.
  if (std::ranges::find(InstalledPackages(), id) != InstalledPackages().end()) {
    error = "Package " + name + " is already installed.";
    return nullptr;
  }
  const auto registerProc = reinterpret_cast<TRegisterProc>(GetProcAddress(module->Module(), "Register"));
  if (registerProc == nullptr) {
    error = "Package " + name + " has no Register procedure.";
    return nullptr;
  }
  std::unique_ptr<TDesignPackage> package(new TDesignPackage(std::move(module)));
  // The package object and its list entry both exist before Register runs, so the destructor can
  // undo a failure at any point in it.
  InstalledPackages().push_back(id);
  try {
    // The scope ties what Register adds to this id, by which PackageClasses finds the classes
    // below and the destructor removes them.
    TPackageRegistrationScope scope(id);
    registerProc();
  } catch (const std::exception& e) {
    error = "Register of package " + name + " failed: " + e.what();
    return nullptr;  // the destructor takes back what Register got done
  } catch (...) {
    // Something thrown that is not a std::exception has no message to quote.
    error = "Register of package " + name + " failed.";
    return nullptr;
  }
  for (const TClassInfo* componentClass : PackageClasses(id)) {
    const std::string resource = GlyphResourceName(componentClass->ClassName);
    const auto bitmap = package->FModule->Resource(TResourceType::Bitmap, resource);
    // Preset for a missing resource; ReadGlyph replaces it when the bitmap exists but is refused.
    std::string why = "no bitmap resource " + resource;
    std::optional<TGlyph> glyph = bitmap ? ReadGlyph(*bitmap, &why) : std::nullopt;
    if (glyph) {
      SetPaletteGlyph(*componentClass, std::move(*glyph));
    } else {
      // The IDE shows a default glyph then; the package still installs.
      package->FGlyphProblems.push_back(std::string(componentClass->ClassName) + ": " + why);
    }
  }
  return package;
}

TDesignPackage::~TDesignPackage() {
  const TPackageId id = Id();
  // The destructor body runs before the members are destroyed, so the entries are gone before
  // FModule lets go of the library that registered them.
  RemovePackageEntries(id);
  // Without this, a later install that gets the same handle would be turned away as already
  // installed.
  std::erase(InstalledPackages(), id);
}

}  // namespace Pictavo::Ide
