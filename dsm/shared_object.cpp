#include "dsm/shared_object.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "dsm/module_trust.h"
#include "dsm/notes.h"
#include "platform/immortal.h"

namespace Pictavo::Dsm {
namespace {

// The descriptors modules are loaded through, one per file. The loader knows an object by every
// name it was opened under, and one that stays loaded after dlclose (linked with -z nodelete,
// or opened elsewhere as well) keeps those names: the name of a closed descriptor would be
// taken for that object when the next module is opened under the same number, and that module
// would never load. So a file is always loaded under the name of one descriptor, which is
// closed only once nothing of the file is loaded any more.
class LoadingNames {
 public:
  // The name to load the file of `fd` under, taking `fd` over: its own, or the name of the
  // descriptor kept for the same file. Released once for each time it was taken.
  std::optional<std::string> Take(int fd, SharedObject::FileId& file) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return std::nullopt;
    }
    file = {status.st_dev, status.st_ino};
    std::lock_guard lock(FMutex);
    auto [it, added] = FNames.try_emplace(file, Name{fd, 0});
    if (!added) ::close(fd);  // the kept descriptor is of this very file
    ++it->second.users;
    return DescriptorPath(it->second.fd);
  }

  void Release(const SharedObject::FileId& file) {
    std::lock_guard lock(FMutex);
    const auto it = FNames.find(file);
    if (it == FNames.end() || --it->second.users > 0) return;
    const std::string name = DescriptorPath(it->second.fd);
    if (void* still = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
      static_cast<void>(dlclose(still));
      return;  // still loaded, and still known by that name: kept for the next load
    }
    ::close(it->second.fd);
    FNames.erase(it);
  }

  // Forgets every descriptor, leaving each open: its name stays reserved for its file.
  void Forget() {
    std::lock_guard lock(FMutex);
    FNames.clear();
  }

 private:
  struct Name {
    int fd;
    std::size_t users;  // SharedObjects loaded under it
  };
  std::mutex FMutex;
  std::map<SharedObject::FileId, Name> FNames;
};

// Immortal, as the manager is: static destructors of other modules may still close it.
LoadingNames& TheLoadingNames() {
  static Immortal<LoadingNames> names;
  return names.Get();
}

// When this library is unloaded (or the process exits), the names it keeps are forgotten, so
// that no memory is left behind; the descriptors stay open, as a module may still be loaded.
struct ForgetLoadingNamesAtUnload {
  ~ForgetLoadingNamesAtUnload() { TheLoadingNames().Forget(); }
} gForgetLoadingNamesAtUnload;

}  // namespace

std::string DlError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

SharedObject SharedObject::LoadFromDescriptor(int fd, int flags, std::string& why) {
  FileId file;
  const auto name = TheLoadingNames().Take(fd, file);
  if (!name) {
    why = std::strerror(errno);
    return {};
  }
  void* handle = dlopen(name->c_str(), flags);
  if (handle == nullptr) {
    why = DlError();
    TheLoadingNames().Release(file);
    return {};
  }
  return SharedObject(handle, file);
}

void SharedObject::Close() {
  if (FHandle == nullptr) return;
  if (dlclose(std::exchange(FHandle, nullptr)) != 0) Note("dlclose: " + DlError());
  TheLoadingNames().Release(FFile);
}

}  // namespace Pictavo::Dsm
