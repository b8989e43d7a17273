#pragma once
// A file is written under a temporary name beside its final one and renamed when it is whole,
// so that a failure, a full disk or an interruption never leaves a truncated file under the
// name the user asked for, and an older file of that name stays until the new one replaces it.
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace Pictavo::Scan {

// The temporary name of a file being written: "NAME.part".
std::string TemporaryName(const std::string& fileName);

// Makes the temporary file afresh as ours before a writer opens it by name (see
// os_services.h); throws std::runtime_error naming it.
void ReserveTemporary(const std::string& temporary);

// Removes a file given up; a file that is not there is no error.
void Discard(const std::string& fileName);

// Gives a whole file its final name, replacing an older file of that name; the temporary file
// is removed when that fails, and std::runtime_error names the final name.
void Publish(const std::string& temporary, const std::string& final);

// A writer's error about the temporary file, told with the name the user asked for.
std::runtime_error Named(const std::exception& e, const std::string& temporary, const std::string& final);

// The whole course for one file: `write` writes the temporary file it is given (and throws
// when it fails), which then takes `fileName`. Throws std::runtime_error naming `fileName`;
// nothing is left under either name then.
void WriteWholeFile(const std::string& fileName, const std::function<void(const std::string& temporary)>& write);

}  // namespace Pictavo::Scan
