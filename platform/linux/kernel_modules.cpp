// Modules: an in-process table of registered modules first, then shared objects through dlopen.
// Every loaded module is one table entry with a reference count, so loading the same module
// twice gives the same handle and only the last FreeLibrary unloads it.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/linux/kernel_internal.h"
#include "platform/linux/win32_hooks.h"

namespace {

using Pictavo::Win32::ModuleExports;
using Pictavo::SameTextAscii;
using Pictavo::AsciiLowerCopy;
using Pictavo::Win32::Detail::HandleTable;
using Pictavo::Immortal;

// What LoadLibraryA returns for a module it cannot find: a value below 32 (the old "file not
// found" code), never a usable handle.
constexpr HMODULE kModuleNotFound = 2;
// The executable's own handle, the classic image base; module handles count up from above it.
constexpr HMODULE kExecutableHandle = 0x00400000;

struct LoadedModule {
  std::string name;           // as first loaded, ".DLL" added when it had no extension
  void* library = nullptr;    // dlopen handle, or null for a registered module
  ModuleExports exports;      // a registered module's exports, copied when it was loaded
  int references = 0;
};

struct ModuleTable {
  std::mutex mutex;
  std::vector<std::pair<std::string, ModuleExports>> registered;
  std::vector<std::string> missing;  // names LoadLibraryA treats as not installed
  HandleTable<LoadedModule> loaded{kExecutableHandle + 0x10000};
};

ModuleTable& Modules() {
  static Immortal<ModuleTable> table;
  return table.Get();
}

std::atomic<UINT> gErrorMode{0};

HMODULE ModuleNotFound() {
  SetLastError(ERROR_MOD_NOT_FOUND);
  return kModuleNotFound;
}

constexpr bool HasExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && name.find_first_of("/\\", dot) == std::string_view::npos;
}

// The name modules are known by: Win32 adds ".DLL" to a name without an extension.
std::string ModuleKey(std::string_view name) {
  std::string key(name);
  if (!HasExtension(key)) key += ".DLL";
  return key;
}

// The caller holds the mutex.
std::optional<HMODULE> FindLoaded(ModuleTable& table, std::string_view key) {
  for (auto& [handle, module] : table.loaded) {
    if (SameTextAscii(module.name, key)) return handle;
  }
  return std::nullopt;
}

const ModuleExports* FindRegistered(ModuleTable& table, std::string_view key) {
  for (const auto& [name, exports] : table.registered) {
    if (SameTextAscii(name, key)) return &exports;
  }
  return nullptr;
}

bool IsMissing(ModuleTable& table, std::string_view key) {
  return std::any_of(table.missing.begin(), table.missing.end(),
                     [key](const std::string& name) { return SameTextAscii(name, key); });
}

std::filesystem::path ExecutableDirectory() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

// The folder of this library, libpictavo-platform.so: in an installed tree the lib/ folder that
// holds the packages and the Data Source Manager, as Windows' system folder holds its DLLs.
std::filesystem::path PlatformLibraryDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&PlatformLibraryDirectory), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code error;
  const auto library = std::filesystem::weakly_canonical(info.dli_fname, error);
  return error ? std::filesystem::path() : library.parent_path();
}

// Opens the shared object for a Windows module name: a Linux path is used as it is; otherwise
// the mapped file name is looked for beside the executable, then beside the platform library,
// and then on the library path.
void* OpenSharedObject(std::string_view windowsName) {
  constexpr int kFlags = RTLD_NOW | RTLD_LOCAL;
  if (windowsName.find('/') != std::string_view::npos) return dlopen(std::string(windowsName).c_str(), kFlags);
  // A Windows path names no Linux directory; only its last component is meaningful.
  const auto slash = windowsName.rfind('\\');
  const std::string fileName =
      Pictavo::Win32::LinuxModuleFileName(slash == std::string_view::npos ? windowsName : windowsName.substr(slash + 1));
  if (fileName.empty()) return nullptr;
  for (const auto& folder : {ExecutableDirectory(), PlatformLibraryDirectory()}) {
    if (folder.empty()) continue;
    const auto candidate = folder / fileName;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error)) continue;
    if (void* library = dlopen(candidate.c_str(), kFlags)) return library;
    // A file that is there but does not load is a broken installation: say why once.
    std::fprintf(stderr, "LoadLibraryA: %s\n", dlerror());
  }
  return dlopen(fileName.c_str(), kFlags);
}

// Takes one more reference on an entry; the caller holds the mutex.
HMODULE AddReference(ModuleTable& table, HMODULE handle) {
  ++table.loaded.Find(handle)->references;
  return handle;
}

}  // namespace

namespace Pictavo::Win32 {

void RegisterModule(std::string_view name, ModuleExports exports) {
  ModuleTable& table = Modules();
  std::lock_guard lock(table.mutex);
  const std::string key = ModuleKey(name);
  for (auto& [registeredName, registeredExports] : table.registered) {
    if (SameTextAscii(registeredName, key)) {
      // Later loads see the new exports; a module already loaded keeps the ones it was loaded with.
      registeredExports = std::move(exports);
      return;
    }
  }
  table.registered.emplace_back(key, std::move(exports));
}

void UnregisterModule(std::string_view name) {
  ModuleTable& table = Modules();
  std::lock_guard lock(table.mutex);
  const std::string key = ModuleKey(name);
  std::erase_if(table.registered, [&](const auto& entry) { return SameTextAscii(entry.first, key); });
}

void SetModuleMissing(std::string_view name, bool missing) {
  ModuleTable& table = Modules();
  std::lock_guard lock(table.mutex);
  const std::string key = ModuleKey(name);
  std::erase_if(table.missing, [&](const std::string& entry) { return SameTextAscii(entry, key); });
  if (missing) table.missing.push_back(key);
}

int ModuleLoadCount(std::string_view name) {
  ModuleTable& table = Modules();
  std::lock_guard lock(table.mutex);
  const auto handle = FindLoaded(table, ModuleKey(name));
  return handle ? table.loaded.Find(*handle)->references : 0;
}

std::string LinuxModuleFileName(std::string_view windowsName) {
  // A name that is already a shared object's keeps its spelling.
  if (windowsName.size() > 3 && windowsName.ends_with(".so")) return std::string(windowsName);
  std::string file = AsciiLowerCopy(windowsName);
  if (file.ends_with(".dll")) file.resize(file.size() - 4);
  if (file.empty()) return {};
  return "lib" + file + ".so";
}

}  // namespace Pictavo::Win32

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr || *lpLibFileName == '\0') {
    return ModuleNotFound();
  }
  const std::string key = ModuleKey(lpLibFileName);
  ModuleTable& table = Modules();
  {
    std::lock_guard lock(table.mutex);
    if (const auto handle = FindLoaded(table, key)) return AddReference(table, *handle);
    if (IsMissing(table, key)) {
      return ModuleNotFound();
    }
    if (const ModuleExports* exports = FindRegistered(table, key)) {
      return table.loaded.Insert(LoadedModule{key, nullptr, *exports, 1});
    }
  }
  // dlopen runs the library's constructors, which may load modules themselves: not under the mutex.
  void* library = OpenSharedObject(lpLibFileName);
  if (library == nullptr) {
    return ModuleNotFound();
  }
  std::lock_guard lock(table.mutex);
  // Another thread, or another name for the same file, may have loaded it meanwhile: one entry
  // per shared object. dlopen counted our extra reference, which dlclose drops again.
  for (auto& [handle, module] : table.loaded) {
    if (module.library == library) {
      dlclose(library);
      return AddReference(table, handle);
    }
  }
  return table.loaded.Insert(LoadedModule{key, library, {}, 1});
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (hLibModule == kExecutableHandle) return TRUE;  // the executable is never unloaded
  void* library = nullptr;
  {
    ModuleTable& table = Modules();
    std::lock_guard lock(table.mutex);
    LoadedModule* module = table.loaded.Find(hLibModule);
    if (module == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--module->references > 0) return TRUE;
    library = module->library;
    table.loaded.Erase(hLibModule);
  }
  // Destructors of the library may free modules themselves: not under the mutex.
  if (library != nullptr && dlclose(library) != 0) {
    std::fprintf(stderr, "FreeLibrary: %s\n", dlerror());
  }
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  // Values below 64K are export ordinals, which no module here has.
  if (reinterpret_cast<std::uintptr_t>(lpProcName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* library = nullptr;
  if (hModule == kExecutableHandle) {
    library = dlopen(nullptr, RTLD_NOW);  // the program's own symbols; the reference is dropped below
  } else {
    ModuleTable& table = Modules();
    std::lock_guard lock(table.mutex);
    LoadedModule* module = table.loaded.Find(hModule);
    if (module == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (module->library == nullptr) {
      for (const auto& [name, proc] : module->exports) {
        if (name == lpProcName) return proc;  // export names are case-sensitive
      }
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    library = module->library;
  }
  // The entry stays loaded while its handle is in use; an unload racing with this lookup is the
  // caller's fault, as in Win32.
  void* symbol = dlsym(library, lpProcName);
  if (hModule == kExecutableHandle) dlclose(library);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (lpModuleName == nullptr) return kExecutableHandle;
  ModuleTable& table = Modules();
  std::lock_guard lock(table.mutex);
  if (const auto handle = FindLoaded(table, ModuleKey(lpModuleName))) return *handle;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return 0;
}

UINT WINAPI SetErrorMode(UINT uMode) { return gErrorMode.exchange(uMode); }

}  // extern "C"
