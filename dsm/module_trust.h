#pragma once
// Which source modules the manager runs. Their code runs inside every TWAIN application, so no
// other user may have been able to change a module or the directories that lead to it.
//
// A module file, the sources directory and every directory above them (after symbolic links
// are resolved) must be owned by root or by the user running the program, and writable by
// nobody else: no group or other write bit. A directory above may be writable by others with
// its sticky bit set (/tmp): there nobody can rename or replace what another user owns, and
// what lies below it is checked in turn.
#include <filesystem>
#include <optional>
#include <string>

#include "dsm/line_io.h"

namespace Pictavo::Dsm {

// Why the sources directory is not to be trusted ("it is world-writable", "/srv is
// group-writable"), or nullopt when it is.
std::optional<std::string> DistrustOfSourceDirectory(const std::filesystem::path& directory);

// A module file opened for loading: checked through the descriptor that was opened, so that
// the file loaded (through /proc/self/fd/N) is the file checked, whatever happens to its name
// meanwhile. Without a descriptor, `why` says why it is refused.
struct OpenedModule {
  int fd = -1;
  std::string why;
};
OpenedModule OpenTrustedModule(const std::filesystem::path& file);

// The name that loads the file of an open descriptor.
std::string DescriptorPath(int fd);

}  // namespace Pictavo::Dsm
