/*
 * Carries an output file from its temporary name to its final one, with FStream as the state:
 * while it is set, the file is unfinished and the destructor gives it up. Publish and GiveUp both
 * clear it first, so the stream is handed on or closed only once.
 */
#include "apps/pictavo-scan/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "apps/pictavo-scan/os_services.h"

namespace Pictavo::Scan {

std::string TemporaryName(const std::string& fileName) { return fileName + ".part"; }

void CheckReplaceable(const std::string& fileName) {
  if (const auto kind = IrreplaceableKind(fileName)) {
    throw std::runtime_error("cannot write " + fileName + ": it is " + *kind + ", not a regular file");
  }
}

void Discard(const std::string& fileName) {
  std::error_code ignored;
  std::filesystem::remove(fileName, ignored);
}

std::runtime_error Named(const std::exception& e, const std::string& temporary, const std::string& final) {
  std::string message = e.what();
  // The search goes on after the inserted name, so replaced text is not searched again:
  // "a.tif.part: full" becomes "a.tif: full".
  for (std::size_t at = message.find(temporary); at != std::string::npos; at = message.find(temporary, at + final.size())) {
    message.replace(at, temporary.size(), final);
  }
  return std::runtime_error(message);
}

// FFinal is declared before FTemporary and so is ready when the temporary name is made from it;
// finalName has been moved from by then.
OutputFile::OutputFile(std::string finalName) : FFinal(std::move(finalName)), FTemporary(TemporaryName(FFinal)) {
  CheckReplaceable(FFinal);
  FStream = CreateNewFile(FTemporary);
  if (FStream == nullptr) throw std::runtime_error("cannot write " + FFinal + ": " + std::strerror(errno));
}

OutputFile::~OutputFile() {
  if (FStream != nullptr) GiveUp();
}

void OutputFile::GiveUp() {
  std::FILE* stream = std::exchange(FStream, nullptr);
  // Only our own file is removed: a name someone else took is theirs.
  const bool ours = NamesOpenFile(FTemporary, stream);
  // Closed only after the comparison above, which needs the open stream.
  std::fclose(stream);
  if (ours) Discard(FTemporary);
}

void OutputFile::Publish() {
  if (FStream == nullptr) throw std::runtime_error("cannot write " + FFinal + ": the file is closed");
  CheckReplaceable(FFinal);  // also what was put there since the scan began
  const std::string failure = PublishFile(std::exchange(FStream, nullptr), FTemporary, FFinal);
  if (!failure.empty()) throw std::runtime_error("cannot write " + FFinal + ": " + failure);
}

void WriteWholeFile(const std::string& fileName, const std::function<void(OutputFile& file)>& write) {
  OutputFile file(fileName);
  try {
    write(file);
  } catch (const std::exception& e) {
    // The rethrow destroys `file`, which removes the temporary file. Publish stays outside the
    // try, as its errors already carry the final name.
    throw Named(e, file.Temporary(), fileName);
  }
  file.Publish();
}

}  // namespace Pictavo::Scan
