#pragma once
// Loading a design-time package as the IDE does: load the module, check its package
// information, call its Register, and find the glyph of each class it put on the palette by
// the class's name among its bitmap resources. Unloading takes its palette entries away first.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ide/package_info.h"
#include "platform/ide/package_resources.h"
#include "platform/ide/palette.h"
#include "platform/ide/version_info.h"
#include "platform/win32.h"

namespace Pictavo::Ide {

// A loaded package module, read but not registered: what the IDE shows about a package file.
class TPackageModule {
 public:
  // Loads the module; nullptr with the reason in `error` when it cannot be loaded.
  static std::unique_ptr<TPackageModule> Load(std::string_view fileName, std::string& error);
  ~TPackageModule();
  TPackageModule(const TPackageModule&) = delete;
  TPackageModule& operator=(const TPackageModule&) = delete;

  HMODULE Module() const { return FModule; }
  const std::string& FileName() const { return FFileName; }
  const std::string& Name() const { return FName; }  // "PDPictavo"
  // The DESCRIPTION resource; empty when the package has none or it is not UTF-16 text.
  const std::string& Description() const { return FDescription; }
  const std::optional<TPackageInfo>& PackageInfo() const { return FPackageInfo; }
  const std::optional<TVersionInfo>& VersionInfo() const { return FVersionInfo; }
  std::optional<std::span<const std::uint8_t>> Resource(TResourceType type, std::string_view name) const;

 private:
  TPackageModule(HMODULE module, std::string fileName);
  HMODULE FModule;
  std::string FFileName;
  std::string FName;
  std::string FDescription;
  std::optional<TPackageInfo> FPackageInfo;
  std::optional<TVersionInfo> FVersionInfo;
};

// An installed design-time package. Free the components of its classes before it: their code
// is the package's.
class TDesignPackage {
 public:
  // nullptr with a message in `error` when the file cannot be loaded, is not a design-time
  // package, has no Register, is already installed, or its Register fails (then nothing it
  // registered stays behind).
  static std::unique_ptr<TDesignPackage> Install(std::string_view fileName, std::string& error);
  ~TDesignPackage();  // removes its palette entries, then unloads
  TDesignPackage(const TDesignPackage&) = delete;
  TDesignPackage& operator=(const TDesignPackage&) = delete;

  const TPackageModule& Module() const { return *FModule; }
  TPackageId Id() const { return HandleValue(FModule->Module()); }
  // Classes it registered that have no glyph resource, or a glyph that cannot be read.
  const std::vector<std::string>& GlyphProblems() const { return FGlyphProblems; }

 private:
  explicit TDesignPackage(std::unique_ptr<TPackageModule> module) : FModule(std::move(module)) {}
  std::unique_ptr<TPackageModule> FModule;
  std::vector<std::string> FGlyphProblems;
};

// The name of a class's glyph resource: the class name in capitals.
std::string GlyphResourceName(std::string_view className);

// The file name a package is known by on this platform: "PDPictavo" gives "PDPictavo.dll" on
// Windows and "libPDPictavo.so" on Linux.
std::string PackageFileName(std::string_view packageName);

}  // namespace Pictavo::Ide
