#pragma once
// What a page file (page_file.h) needs of the operating system: a file of its own under a
// temporary name, and that file given the application's name. POSIX here (page_file_os.cpp),
// Windows in page_file_os_windows.cpp.
#include <cstdint>
#include <cstdio>
#include <string>

namespace Pictavo::Dsm {

// Makes `path` as a new file, exclusively, after removing whatever had that name (a link is
// removed, not followed), open for reading and writing. Null when it cannot be made.
std::FILE* CreatePageFile(const std::string& path);
// Removes the file made as `path` and open as `stream`, then closes the stream: only our own
// file goes, never one someone else put under the name meanwhile.
void DiscardPageFile(std::FILE* stream, const std::string& path);
// Closes `stream`, the file made as `from`, and gives it the name `to`, replacing a file or a
// link there without following it. False when that fails; the file is then under neither name.
bool PublishPageFile(std::FILE* stream, const std::string& from, const std::string& to);
// Whether a file may be written under `path`: nothing is there, or a file or a link (which is
// replaced, never followed); never a directory, a FIFO or a device.
bool MayReplace(const std::string& path);
// Places `stream` at byte `offset` (beyond 2 GiB too).
bool SeekPageFile(std::FILE* stream, std::uint64_t offset);

}  // namespace Pictavo::Dsm
