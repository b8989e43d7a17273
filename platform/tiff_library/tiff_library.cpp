#include "platform/tiff_library/tiff_library.h"

#include <stdexcept>
#include <string>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace Pictavo {
namespace {

#if defined(_WIN32)
TTiffFunctions Load() {
  TTiffFunctions functions;
#define PICTAVO_TIFF_LINKED(name) functions.name = &::TIFF##name;
  PICTAVO_TIFF_FUNCTIONS(PICTAVO_TIFF_LINKED)
#undef PICTAVO_TIFF_LINKED
  return functions;
}
#else
// The library the build was linked against, by its soname (CMakeLists.txt).
constexpr const char* kLibtiff = PICTAVO_LIBTIFF_SONAME;

TTiffFunctions Load() {
  // Kept for the rest of the run: TIFF handles and the error handlers set point into it.
  void* library = dlopen(kLibtiff, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    throw std::runtime_error(std::string("cannot load ") + kLibtiff + (why ? std::string(": ") + why : std::string()));
  }
  TTiffFunctions functions;
#define PICTAVO_TIFF_LOOKED_UP(name)                                                              \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, "TIFF" #name));     \
  if (functions.name == nullptr) throw std::runtime_error(std::string(kLibtiff) + " has no TIFF" #name);
  PICTAVO_TIFF_FUNCTIONS(PICTAVO_TIFF_LOOKED_UP)
#undef PICTAVO_TIFF_LOOKED_UP
  return functions;
}
#endif

}  // namespace

const TTiffFunctions& TiffLibrary() {
  // A load that failed is tried again at the next call (the exception leaves it unset).
  static const TTiffFunctions functions = Load();
  return functions;
}

}  // namespace Pictavo
