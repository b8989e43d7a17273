/*
 * Finds source modules on disk and loads the usable ones into this process. A caller first gets a
 * directory from one of the two Find functions, which prefer an environment variable to a default,
 * and then passes it to the matching Load function. That one checks the directory, gathers
 * candidate files in sorted order and tries each in turn; a file that fails is noted and skipped,
 * so the result may be empty. An empty path stands for "load nothing" all the way through.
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
  // The error_code overloads keep a failed read from throwing: the loop ends, and the files found
  // so far are still returned.
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The strict size test leaves out a file called just ".so"; a versioned name such as "x.so.1"
    // does not match either.
    if (name.size() > kModuleSuffix.size() && name.ends_with(kModuleSuffix)) files.push_back(it->path());
  }
  if (error) Note("cannot read the source directory " + directory.string() + ": " + error.message());
  std::sort(files.begin(), files.end());
  return files;
}

// A standard source is taken by its DS_Entry alone, whatever else it exports.
std::optional<SourceModule> LoadSourceModule(const std::filesystem::path& file, bool standard = false) {
  OpenedModule opened = OpenTrustedModule(file);
  if (opened.fd < 0) {
    Note("skipping " + file.string() + ": " + opened.why);
    return std::nullopt;
  }
  // Loaded through the descriptor that was checked.
  std::string why;
  // RTLD_NOW makes a module with unresolved functions fail here, where it can be skipped, and not
  // at its first call. RTLD_LOCAL keeps its symbols from resolving references in modules loaded
  // later, which matters as they export the same entry names.
  SharedObject library = SharedObject::LoadFromDescriptor(opened.fd, RTLD_NOW | RTLD_LOCAL, why);
  if (!library) {
    Note("skipping " + file.string() + ": " + why);
    return std::nullopt;
  }
  // DS_MultiEntry is looked up first, so a module that exports both names is taken as one of
  // several sources.
  void* multiEntry = standard ? nullptr : dlsym(library.Get(), kMultiSourceModuleEntryName);
  if (multiEntry != nullptr) {
    // The library moves into the result with the entry pointer, which is valid only while the
    // module stays loaded.
    return SourceModule{file.string(), std::move(library), nullptr, reinterpret_cast<TDSMEntryProc>(multiEntry)};
  }
  void* entry = dlsym(library.Get(), kSourceModuleEntryName);
  if (entry == nullptr) {
    Note("skipping " + file.string() + ": it does not export " + kSourceModuleEntryName);
    return std::nullopt;
  }
  return SourceModule{file.string(), std::move(library), reinterpret_cast<TDSEntryProc>(entry), nullptr};
}

constexpr std::string_view kStandardSourceSuffix = ".ds";
// One folder per source, perhaps a vendor's folder above it: deeper trees are not walked.
constexpr int kStandardSourceDepth = 3;

// A directory named by the environment must be absolute: a relative one would depend on
// wherever the application happens to run.
std::optional<SourceModuleDirectory> ChosenDirectory(const char* variable) {
  const char* chosen = std::getenv(variable);
  if (chosen == nullptr || *chosen == '\0') return std::nullopt;
  if (chosen[0] != '/') {
    Note(std::string("ignoring ") + variable + "=" + chosen + ": not an absolute path; no sources are loaded from it");
    // An empty path, not nullopt: nullopt would make the caller fall back to its default
    // directory.
    return SourceModuleDirectory{};
  }
  return SourceModuleDirectory{chosen, true};
}

// Whether sources may be loaded from the directory at all; notes why not where that matters.
bool UsableDirectory(const SourceModuleDirectory& directory) {
  if (directory.path.empty()) return false;
  struct stat status {};
  if (stat(directory.path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    // The default directories are optional.
    if (directory.chosenByUser) Note("the source directory " + directory.path.string() + " does not exist");
    return false;
  }
  if (const auto why = DistrustOfSourceDirectory(directory.path)) {
    Note("not loading sources from " + directory.path.string() + ": " + *why +
         ", so another user could plant code there");
    return false;
  }
  return true;
}

// The "*.ds" files under `directory`, through folders that are trusted.
void FindStandardSources(const std::filesystem::path& directory, int depth, std::vector<std::filesystem::path>& found) {
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) Note("cannot read the source directory " + directory.string() + ": " + error.message());
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    const std::string name = entry.filename().string();
    std::error_code typeError;
    // Tested before the suffix, so a folder named "x.ds" is walked, not loaded. Links to folders
    // are followed, and the depth limit also ends a loop of links.
    if (std::filesystem::is_directory(entry, typeError)) {
      // The starting directory has depth 0, so "a/b/x.ds" is found (b has depth 2), while
      // "a/b/c/x.ds" is not: at depth 2, 2 + 1 reaches the limit of 3.
      if (depth + 1 >= kStandardSourceDepth) continue;
      if (const auto why = DistrustOfSourceDirectory(entry)) {
        Note("not loading sources from " + entry.string() + ": " + *why + ", so another user could plant code there");
        continue;
      }
      // Recursing in place puts a folder's modules where the folder itself sorts.
      FindStandardSources(entry, depth + 1, found);
    } else if (name.size() > kStandardSourceSuffix.size() && name.ends_with(kStandardSourceSuffix)) {
      found.push_back(entry);
    }
  }
}

}  // namespace

SourceModuleDirectory FindStandardSourceDirectory() {
  if (auto chosen = ChosenDirectory(kStandardSourceDirectoryVariable)) return *chosen;
  return {kStandardSourceDirectory, false};
}

std::vector<SourceModule> LoadStandardSources(const SourceModuleDirectory& directory) {
  std::vector<SourceModule> modules;
  if (!UsableDirectory(directory)) return modules;
  std::vector<std::filesystem::path> files;
  FindStandardSources(directory.path, 0, files);
  for (const auto& file : files) {
    if (auto module = LoadSourceModule(file, /*standard=*/true)) modules.push_back(std::move(*module));
  }
  return modules;
}

SourceModuleDirectory FindSourceModuleDirectory() {
  if (auto chosen = ChosenDirectory(kSourceDirectoryVariable)) return *chosen;
  Dl_info info{};
  // Asks the loader which file holds this very function, which gives the library's path wherever
  // it is installed.
  if (dladdr(reinterpret_cast<void*>(&FindSourceModuleDirectory), &info) == 0 || info.dli_fname == nullptr) {
    Note("cannot tell where libtwain_32.so lies; no source modules are loaded");
    return {};
  }
  std::error_code error;
  // Links are resolved first, so "twain_32" is sought beside the real library file, not beside a
  // link to it. If that fails, the loader's own name for the file is used.
  const auto library = std::filesystem::weakly_canonical(info.dli_fname, error);
  return {(error ? std::filesystem::path(info.dli_fname) : library).parent_path() / kDefaultDirectoryName, false};
}

std::vector<SourceModule> LoadSourceModules(const SourceModuleDirectory& directory) {
  std::vector<SourceModule> modules;
  if (!UsableDirectory(directory)) return modules;
  for (const auto& file : ModuleFiles(directory.path)) {
    if (auto module = LoadSourceModule(file)) modules.push_back(std::move(*module));
  }
  return modules;
}

}  // namespace Pictavo::Dsm
