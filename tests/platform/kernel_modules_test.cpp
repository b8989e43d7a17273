// LoadLibraryA, GetProcAddress and FreeLibrary against registered modules and a real shared
// object built beside the test program.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "platform/linux/win32_hooks.h"

namespace {

namespace win32 = Pictavo::Win32;

// These functions are compared by address and not called. Their different results also keep a
// linker that folds identical functions from giving both the same address.
int FakeAnswer() { return 42; }
int OtherAnswer() { return 7; }
FARPROC AsProc(int (*f)()) { return reinterpret_cast<FARPROC>(f); }

class RegisteredModuleTest : public ::testing::Test {
 protected:
  static constexpr const char* kName = "PICTAVO_FAKE_MODULE.DLL";
  void SetUp() override { win32::RegisterModule(kName, {{"DSM_Entry", AsProc(&FakeAnswer)}}); }
  // One test unregisters the module itself, so both calls here must also accept a name that is no
  // longer registered. The count is read first, while a leaked load can still be seen.
  void TearDown() override {
    EXPECT_EQ(win32::ModuleLoadCount(kName), 0) << "a test left the module loaded";
    win32::UnregisterModule(kName);
  }
};

TEST_F(RegisteredModuleTest, EverySpellingOfTheNameSharesOneCountedHandle) {
  // Names compare without regard to case, and ".DLL" is implied when there is no extension.
  const char* spellings[] = {"PICTAVO_FAKE_MODULE.DLL", "pictavo_fake_module.dll", "Pictavo_Fake_Module"};
  const HMODULE first = LoadLibraryA(spellings[0]);
  ASSERT_GE(first, 32u);
  // The first spelling is already loaded, so the loop adds two references and the count becomes 3.
  for (const char* name : std::span(spellings).subspan(1)) EXPECT_EQ(LoadLibraryA(name), first) << name;
  EXPECT_EQ(win32::ModuleLoadCount("pictavo_fake_module.DLL"), 3);
  EXPECT_EQ(GetModuleHandleA(kName), first);
  EXPECT_EQ(win32::ModuleLoadCount(kName), 3) << "GetModuleHandleA takes no reference";

  EXPECT_EQ(GetProcAddress(first, "DSM_Entry"), AsProc(&FakeAnswer));
  // The count is checked before each release: 3, 2, 1. FreeLibrary returns TRUE for the last
  // reference too.
  for (int i = 3; i > 0; --i) {
    EXPECT_EQ(win32::ModuleLoadCount(kName), i);
    EXPECT_TRUE(FreeLibrary(first));
  }
  // The last FreeLibrary released the handle: it names nothing now.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetProcAddress(first, "DSM_Entry"), nullptr);
  EXPECT_EQ(GetModuleHandleA(kName), 0u);
}

TEST_F(RegisteredModuleTest, MissingExportsAndOrdinalsGiveNoProcedure) {
  const HMODULE module = LoadLibraryA(kName);
  ASSERT_GE(module, 32u);
  // Export names are case-sensitive; an ordinal (a value below 64K) is no name at all.
  const char* missing[] = {"dsm_entry", "DS_Entry", "", reinterpret_cast<const char*>(std::uintptr_t{1}), nullptr};
  for (const char* name : missing) {
    SetLastError(0);
    // The pointers 1 and null do not address any string, so GetProcAddress must test the value
    // before reading characters. For the same reason the loop does not print the name.
    EXPECT_EQ(GetProcAddress(module, name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(RegisteredModuleTest, ALoadedModuleKeepsTheExportsItWasLoadedWith) {
  const HMODULE module = LoadLibraryA(kName);
  ASSERT_GE(module, 32u);
  // Registering the name again while it is loaded affects later loads. The open handle keeps its
  // own exports, so a procedure address already handed out stays in step with it.
  win32::RegisterModule(kName, {{"DSM_Entry", AsProc(&OtherAnswer)}});
  EXPECT_EQ(GetProcAddress(module, "DSM_Entry"), AsProc(&FakeAnswer));
  win32::UnregisterModule(kName);
  EXPECT_EQ(GetProcAddress(module, "DSM_Entry"), AsProc(&FakeAnswer));
  // The handle can still be released after its name was unregistered. Without this, TearDown would
  // find the module loaded.
  EXPECT_TRUE(FreeLibrary(module));
  // Unregistered and unloaded: there is no such file either.
  EXPECT_LT(LoadLibraryA(kName), 32u);
}

TEST(ModuleLookup, AModuleThatCannotBeFoundGivesAHandleBelow32) {
  const char* names[] = {"PICTAVO_NO_SUCH_MODULE.DLL", "C:\\Windows\\System32\\pictavo_nothing.dll",
                         "/nonexistent/libpictavo_nothing.so", "", nullptr};
  for (const char* name : names) {
    SetLastError(0);
    const HMODULE module = LoadLibraryA(name);
    EXPECT_LT(module, 32u) << (name ? name : "(null)");
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(FreeLibrary(module)) << "a failure value is no handle";
  }
}

TEST(ModuleLookup, WindowsNamesMapToLinuxFileNames) {
  const struct {
    const char* windows;
    const char* linux;
  } cases[] = {
      {"TWAIN_32.DLL", "libtwain_32.so"},
      {"Twain_32.Dll", "libtwain_32.so"},
      {"PDPICTAVO", "libpdpictavo.so"},
      {"libPPictavo.so", "libPPictavo.so"},  // already a Linux name
      {".dll", ""},
  };
  // The extension is dropped, the rest is lowercased and put between "lib" and ".so":
  // "Twain_32.Dll" becomes "twain_32", then "libtwain_32.so". With nothing before the extension
  // there is no file name, so ".dll" gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(win32::LinuxModuleFileName(c.windows), c.linux) << c.windows;
}

TEST(ModuleLookup, ASharedObjectBesideTheProgramIsLoadedCountedAndUnloaded) {
  using CallsFn = int (*)();
  const HMODULE module = LoadLibraryA("PICTAVO_TEST_MODULE.DLL");
  ASSERT_GE(module, 32u) << "libpictavo_test_module.so is built beside the test program";
  EXPECT_EQ(LoadLibraryA("pictavo_test_module"), module);
  EXPECT_EQ(win32::ModuleLoadCount("PICTAVO_TEST_MODULE.DLL"), 2);

  auto calls = reinterpret_cast<CallsFn>(GetProcAddress(module, "PictavoTestModuleCalls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(GetProcAddress(module, "PictavoTestModuleMissing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // The counter lives inside the shared object, so these calls leave it at 2. The steps below use
  // it to tell a module that stayed loaded from one loaded anew.
  EXPECT_EQ(calls(), 1);
  EXPECT_EQ(calls(), 2);

  // dladdr reports which file the function's address was loaded from, so a library of the same
  // name found in another directory would fail the test.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(calls), &info), 0);
  // The link gives the program's real path, whatever the working directory or the way it was
  // started.
  const auto exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(std::filesystem::path(info.dli_fname), exeDir / "libpictavo_test_module.so");

  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(calls(), 3) << "still loaded: one reference is left";
  EXPECT_TRUE(FreeLibrary(module));
  // From here on calls points into unloaded code. It must not be used until it is looked up again
  // through the new handle.
  EXPECT_EQ(win32::ModuleLoadCount("PICTAVO_TEST_MODULE.DLL"), 0);

  // Loaded afresh, its state starts again: the last FreeLibrary unloaded it.
  const HMODULE again = LoadLibraryA("PICTAVO_TEST_MODULE.DLL");
  ASSERT_GE(again, 32u);
  EXPECT_NE(again, module) << "a released handle is not handed out again at once";
  calls = reinterpret_cast<CallsFn>(GetProcAddress(again, "PictavoTestModuleCalls"));
  ASSERT_NE(calls, nullptr);
  // A module that had stayed loaded would answer 4 here.
  EXPECT_EQ(calls(), 1);
  EXPECT_TRUE(FreeLibrary(again));
}

TEST(ModuleLookup, AModuleMarkedMissingIsNotFoundOnDiskOrRegisteredUntilUnmarked) {
  win32::RegisterModule("PICTAVO_HIDDEN.DLL", {{"DSM_Entry", AsProc(&FakeAnswer)}});
  const char* names[] = {"PICTAVO_TEST_MODULE.DLL", "PICTAVO_HIDDEN.DLL"};
  // The first name is a file on disk and the second is registered in memory, so the mark has to
  // win over both ways of finding a module.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    win32::SetModuleMissing(name, true);
    EXPECT_LT(LoadLibraryA(name), 32u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The mark outlasts the load attempt, and other tests load the same shared object. The checks
    // before this line are EXPECT, so a failure still reaches it.
    win32::SetModuleMissing(name, false);
    const HMODULE module = LoadLibraryA(name);
    EXPECT_GE(module, 32u);
    EXPECT_TRUE(FreeLibrary(module));
  }
  // This test has no fixture to remove the registration, so it does so itself.
  win32::UnregisterModule("PICTAVO_HIDDEN.DLL");
}

TEST(ModuleLookup, TheExecutableHasAHandleThatIsNeverUnloaded) {
  const HMODULE exe = GetModuleHandleA(nullptr);
  EXPECT_GE(exe, 32u);
  // The call reports success but must leave the handle valid, as the next line checks.
  EXPECT_TRUE(FreeLibrary(exe));
  EXPECT_EQ(GetModuleHandleA(nullptr), exe);
  EXPECT_EQ(GetModuleHandleA("PICTAVO_NEVER_LOADED.DLL"), 0u);
}

TEST(ModuleLookup, SetErrorModeReturnsThePreviousMode) {
  const UINT original = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS), SEM_NOOPENFILEERRORBOX);
  // The last call both checks the second mode and puts the original back. The original value
  // itself is not checked, because it depends on what ran earlier in the process.
  EXPECT_EQ(SetErrorMode(original), SEM_FAILCRITICALERRORS);
}

}  // namespace
