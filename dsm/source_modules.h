#pragma once
// Source modules: shared objects that export DS_Entry, found in one directory.
#include <filesystem>
#include <string>
#include <vector>

#include "dsm/shared_object.h"
#include "dsm/source_interface.h"

namespace Pictavo::Dsm {

// The names a source module exports: DS_Entry for one source, DS_MultiEntry for several.
constexpr const char kSourceModuleEntryName[] = "DS_Entry";
constexpr const char kMultiSourceModuleEntryName[] = "DS_MultiEntry";

// The environment variable that names the source module directory.
constexpr const char kSourceDirectoryVariable[] = "PICTAVO_TWAIN_SOURCES";

struct SourceModuleDirectory {
  std::filesystem::path path;
  bool chosenByUser = false;  // named by the environment: a missing directory is worth a note
};

// $PICTAVO_TWAIN_SOURCES when it is set and not empty (an absolute path; a relative one is
// refused with a note, and no modules are loaded), else "twain_32" in the directory of this
// library (beside the executables in a build).
SourceModuleDirectory FindSourceModuleDirectory();

struct SourceModule {
  std::string path;
  SharedObject library;
  TDSEntryProc entry = nullptr;        // a module of one source
  TDSMEntryProc multiEntry = nullptr;  // or one of several (source_interface.h); one of the two is set
};

// Where standard TWAIN sources live on Linux, as the TWAIN Working Group's manager reads it:
// "/usr/local/lib/twain", one folder per source, each holding a "*.ds" module that exports
// DS_Entry. $PICTAVO_TWAIN_DS_DIRECTORY names another (an absolute path, as above).
constexpr const char kStandardSourceDirectoryVariable[] = "PICTAVO_TWAIN_DS_DIRECTORY";
constexpr const char kStandardSourceDirectory[] = "/usr/local/lib/twain";
SourceModuleDirectory FindStandardSourceDirectory();

// Loads every "*.ds" file of the directory and of the folders in it (a few levels deep), in
// path order, that exports DS_Entry, under the same rules as LoadSourceModules: each folder
// walked must be one no other user could have changed.
std::vector<SourceModule> LoadStandardSources(const SourceModuleDirectory& directory);

// Loads every "*.so" file of the directory that exports DS_MultiEntry or DS_Entry, in file
// name order. Skips, with a note, files that do not load or lack both, and files and
// directories that another user could have changed (dsm/module_trust.h): code planted there
// would run in this process.
std::vector<SourceModule> LoadSourceModules(const SourceModuleDirectory& directory);

}  // namespace Pictavo::Dsm
