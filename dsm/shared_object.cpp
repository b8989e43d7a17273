#include "dsm/shared_object.h"

#include <dlfcn.h>
#include <unistd.h>

#include "dsm/notes.h"

namespace Pictavo::Dsm {

std::string DlError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

void SharedObject::Close() {
  if (FHandle != nullptr && dlclose(std::exchange(FHandle, nullptr)) != 0) Note("dlclose: " + DlError());
  if (FFd >= 0) ::close(std::exchange(FFd, -1));
}

}  // namespace Pictavo::Dsm
