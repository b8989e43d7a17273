/*
 * Settles which directory holds source modules and turns the shared objects in it into loaded
 * modules with a resolved entry point. The result of FindSourceModuleDirectory goes to
 * LoadSourceModules, which checks the directory before it lists a file in it. Each candidate is
 * then opened, checked, loaded and searched for an entry point on its own, so one that fails costs
 * a note and not the others. An empty path stands for no directory and gives an empty list.
 */
#include "dsm/source_modules.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "dsm/module_trust.h"
#include "dsm/notes.h"

namespace Pictavo::Dsm {
namespace {

constexpr const char kDefaultDirectoryName[] = "twain_32";
constexpr std::string_view kModuleSuffix = ".so";

// The module names of the directory, sorted so that sources are always listed in one order.
std::vector<std::filesystem::path> ModuleFiles(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // The overloads that take an error code keep a read failure from throwing. A failure ends the
  // loop, and the files gathered up to then are still returned.
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the suffix, so a file called just ".so" is left out, as is
    // "libx.so.1".
    if (name.size() > kModuleSuffix.size() && name.ends_with(kModuleSuffix)) files.push_back(it->path());
  }
  if (error) Note("cannot read the source directory " + directory.string() + ": " + error.message());
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<SourceModule> LoadSourceModule(const std::filesystem::path& file) {
  OpenedModule opened = OpenTrustedModule(file);
  if (opened.fd < 0) {
    Note("skipping " + file.string() + ": " + opened.why);
    return std::nullopt;
  }
  // Loaded through the descriptor that was checked.
  std::string why;
  // RTLD_NOW makes an unresolved function fail here, where the file can be skipped, and not at a
  // later call. RTLD_LOCAL keeps the modules' symbols apart, since they export the same entry
  // names.
  SharedObject library = SharedObject::LoadFromDescriptor(opened.fd, RTLD_NOW | RTLD_LOCAL, why);
  if (!library) {
    Note("skipping " + file.string() + ": " + why);
    return std::nullopt;
  }
  // Looked up first, so a module that exports both entry points is used through this one.
  if (void* multiEntry = dlsym(library.Get(), kMultiSourceModuleEntryName)) {
    return SourceModule{file.string(), std::move(library), nullptr, reinterpret_cast<TDSMEntryProc>(multiEntry)};
  }
  void* entry = dlsym(library.Get(), kSourceModuleEntryName);
  if (entry == nullptr) {
    Note("skipping " + file.string() + ": it does not export " + kSourceModuleEntryName);
    return std::nullopt;
  }
  return SourceModule{file.string(), std::move(library), reinterpret_cast<TDSEntryProc>(entry), nullptr};
}

}  // namespace

SourceModuleDirectory FindSourceModuleDirectory() {
  const char* chosen = std::getenv(kSourceDirectoryVariable);
  if (chosen != nullptr && *chosen != '\0') {
    // A relative directory would depend on wherever the application happens to run.
    if (chosen[0] != '/') {
      Note(std::string("ignoring ") + kSourceDirectoryVariable + "=" + chosen +
           ": not an absolute path; no source modules are loaded");
      return {};
    }
    return {chosen, true};
  }
  // The address of a function in this library makes dladdr name the library's own file, not the
  // application's.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&FindSourceModuleDirectory), &info) == 0 || info.dli_fname == nullptr) {
    Note("cannot tell where libtwain_32.so lies; no source modules are loaded");
    return {};
  }
  std::error_code error;
  // Links are followed first: if /usr/lib/a.so points to /opt/p/a.so, the directory is
  // /opt/p/twain_32. When that fails, the name is used as the loader gave it.
  const auto library = std::filesystem::weakly_canonical(info.dli_fname, error);
  return {(error ? std::filesystem::path(info.dli_fname) : library).parent_path() / kDefaultDirectoryName, false};
}

std::vector<SourceModule> LoadSourceModules(const SourceModuleDirectory& directory) {
  std::vector<SourceModule> modules;
  if (directory.path.empty()) return modules;
  struct stat status {};
  if (stat(directory.path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    // The default directory is optional: without it there are only the built-in sources.
    if (directory.chosenByUser) Note("the source directory " + directory.path.string() + " does not exist");
    return modules;
  }
  if (const auto why = DistrustOfSourceDirectory(directory.path)) {
    Note("not loading sources from " + directory.path.string() + ": " + *why +
         ", so another user could plant code there");
    return modules;
  }
  for (const auto& file : ModuleFiles(directory.path)) {
    if (auto module = LoadSourceModule(file)) modules.push_back(std::move(*module));
  }
  return modules;
}

}  // namespace Pictavo::Dsm
