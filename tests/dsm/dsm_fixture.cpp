/*
 * Drives the manager library through its exported DSM_Entry. SetUp prepares the environment and a
 * temporary directory, loads the library and finds the entry point, and the helpers then send
 * their triplets through Call. Successful opens are copied into two lists and successful closes
 * remove them, so whatever is left in the lists at TearDown was left open by the test. TearDown
 * closes sources before managers and unloads the library last, because each close still calls into
 * it.
 */
#include "tests/dsm/dsm_fixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "dsm/terminal.h"

namespace Pictavo::Test {

using namespace Pictavo;

TDCIdentity MakeApplication(const char* productName) {
  TDCIdentity app{};
  app.Version.MajorNum = 1;
  app.Version.MinorNum = 1;
  app.Version.Language = TWLG_ITN;
  app.Version.Country = TWCY_USA;
  std::strcpy(app.Version.Info, "1.1");
  app.ProtocolMajor = 1;
  app.ProtocolMinor = 6;
  // DF_APP2 is absent, so the manager treats this as a TWAIN 1 application; a test that wants the
  // entry point record adds the flag itself.
  app.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(app.Manufacturer, "Vardel");
  std::strcpy(app.ProductFamily, "Pictavo");
  // The record starts zeroed and at most TW_STR32_CHARS characters are copied, so a longer name is
  // cut.
  std::strncpy(app.ProductName, productName, TW_STR32_CHARS);
  return app;
}

TDCIdentity SourceNamed(const char* productName) {
  TDCIdentity source{};
  std::strncpy(source.ProductName, productName, TW_STR32_CHARS);
  return source;
}

void DsmTest::SetUp() {
  char pattern[] = "/tmp/pictavo-dsm-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so the pattern must be a writable array, and
  // afterwards it holds the directory's real name.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  FConfigHome = pattern;
  setenv("XDG_CONFIG_HOME", pattern, 1);
  setenv(Pictavo::Dsm::kNoTerminalVariable, "1", 1);
  setenv("PICTAVO_TWAIN_SOURCES", DSM_TEST_SOURCE_DIR, 1);
  // No standard sources of the machine's: a test that wants some names its own directory.
  std::filesystem::create_directories(FConfigHome / "no-standard-sources");
  setenv("PICTAVO_TWAIN_DS_DIRECTORY", (FConfigHome / "no-standard-sources").c_str(), 1);
  FModule = LoadLibraryA("TWAIN_32.DLL");
  // Handles below 32 mean a failed load, and TearDown applies the same limit before freeing. A
  // failed assertion here skips the test body, but TearDown still runs.
  ASSERT_GE(FModule, 32u) << "bin/libtwain_32.so did not load";
  FEntry = reinterpret_cast<TDSMEntryProc>(GetProcAddress(FModule, "DSM_Entry"));
  ASSERT_NE(FEntry, nullptr);
}

void DsmTest::TearDown() {
  // Whatever a failed test left open is closed, so that the next test starts in state 2.
  for (auto [app, source] : std::vector(FOpenSources)) {
    TDCPendingXfers pending{};
    // These step a source down from an unfinished transfer. Their results are ignored because a
    // source with no transfer under way may refuse them; only the close below is checked.
    Call(app, &source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    Call(app, &source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    Disable(app, source);
    EXPECT_EQ(CloseSource(app, source), TWRC_SUCCESS) << "a source stays open after the test";
  }
  // Walks a copy, as the loop above does, because a successful close erases from the member list.
  for (TDCIdentity app : std::vector(FOpenApplications)) {
    EXPECT_EQ(CloseManager(app), TWRC_SUCCESS) << "the manager stays open after the test";
  }
  // Gives back the reference that Probe took with dlopen.
  if (FProbeModule != nullptr) dlclose(FProbeModule);
  if (FModule >= 32) {
    EXPECT_TRUE(FreeLibrary(FModule));
  }
  // With an error code, a failed removal neither throws nor fails the test.
  std::error_code error;
  std::filesystem::remove_all(FConfigHome, error);
}

// A null dest addresses the manager itself. The identity goes by reference because the manager
// writes to it, for example DF_DSM2 in SupportedGroups.
TW_UINT16 DsmTest::Call(TDCIdentity& app, TDCIdentity* dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                        void* data) {
  return FEntry(&app, dest, DG, DAT, MSG, data);
}

TW_UINT16 DsmTest::OpenManager(TDCIdentity& app, HWND parent) {
  const TW_UINT16 rc = Call(app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
  // Copied after the call, so that the copy carries the Id by which CloseManager finds it.
  if (rc == TWRC_SUCCESS) FOpenApplications.push_back(app);
  return rc;
}

TW_UINT16 DsmTest::OpenManagerWithoutWindow(TDCIdentity& app) {
  const TW_UINT16 rc = Call(app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr);
  if (rc == TWRC_SUCCESS) FOpenApplications.push_back(app);
  return rc;
}

TW_UINT16 DsmTest::CloseManager(TDCIdentity& app) {
  HWND parent = 0;
  const TW_UINT16 rc = Call(app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
  // A refused close keeps the entry, so TearDown tries again.
  if (rc == TWRC_SUCCESS) std::erase_if(FOpenApplications, [&](const TDCIdentity& open) { return open.Id == app.Id; });
  return rc;
}

TW_UINT16 DsmTest::OpenSource(TDCIdentity& app, TDCIdentity& source) {
  const TW_UINT16 rc = Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
  if (rc == TWRC_SUCCESS) FOpenSources.emplace_back(app, source);
  return rc;
}

TW_UINT16 DsmTest::CloseSource(TDCIdentity& app, TDCIdentity& source) {
  const TW_UINT16 rc = Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
  if (rc == TWRC_SUCCESS) std::erase_if(FOpenSources, [&](const auto& open) { return open.second.Id == source.Id; });
  return rc;
}

TW_UINT16 DsmTest::Enable(TDCIdentity& app, TDCIdentity& source) {
  // No user interface is asked for and no parent window is given.
  TDCUserInterface ui{0, 0, 0};
  return Call(app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
}

TW_UINT16 DsmTest::Disable(TDCIdentity& app, TDCIdentity& source) {
  TDCUserInterface ui{0, 0, 0};
  return Call(app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

std::vector<TW_UINT16> DsmTest::PumpEvents(TDCIdentity& app, TDCIdentity& source) {
  std::vector<TW_UINT16> events;
  MSG msg{};
  // Bounded: a manager that posts for ever must fail the test, not hang it.
  for (int taken = 0; taken < 100 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++taken) {
    TDCEvent event{&msg, MSG_NULL};
    // Both conditions are needed: a manager message whose event was already handed over still
    // answers TWRC_DSEVENT, but with MSG_NULL.
    if (Call(app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT &&
        event.TWMessage != MSG_NULL) {
      events.push_back(event.TWMessage);
    }
  }
  return events;
}

TW_UINT16 DsmTest::Status(TDCIdentity& app, TDCIdentity* dest) {
  // Preset, so that a record left unfilled is not read as condition 0, which is success.
  TDCStatus status{0xFFFF, 0xFFFF};
  if (Call(app, dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return 0xFFFF;
  return status.ConditionCode;
}

std::vector<std::string> DsmTest::ListSources(TDCIdentity& app, TW_UINT16* endCode) {
  std::vector<std::string> names;
  TDCIdentity source{};
  TW_UINT16 rc = Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source);
  // Bounded: a manager that never ends its list must fail the test, not hang it.
  while (rc == TWRC_SUCCESS && names.size() < 1000) {
    // The length is bounded by the field, so a name without a terminator is not read past its end.
    names.emplace_back(source.ProductName, strnlen(source.ProductName, sizeof(source.ProductName)));
    rc = Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source);
  }
  // TWRC_SUCCESS here means that the walk stopped at the limit of 1000 names.
  if (endCode != nullptr) *endCode = rc;
  return names;
}

TestSourceProbe& DsmTest::Probe() {
  // RTLD_NOLOAD only finds a module that is already loaded, so the probe belongs to the same
  // instance the manager uses. The handle is kept until TearDown.
  if (FProbeModule == nullptr) FProbeModule = dlopen(DSM_TEST_SOURCE_MODULE, RTLD_NOW | RTLD_NOLOAD);
  if (FProbeModule == nullptr) throw std::runtime_error("the manager has not loaded the test source module");
  using ProbeFunction = TestSourceProbe* (*)();
  auto probe = reinterpret_cast<ProbeFunction>(dlsym(FProbeModule, "TestSourceProbe"));
  if (probe == nullptr) throw std::runtime_error("the test source module has no TestSourceProbe");
  return *probe();
}

std::vector<ReceivedTriplet> DsmTest::TakeReceived() { return std::exchange(Probe().received, {}); }

void DsmTest::WriteConfigFile(const std::string& text) {
  std::filesystem::create_directories(FConfigHome / "pictavo");
  // Replaces any earlier content; the temporary stream closes at the end of the statement, so the
  // file is complete on return.
  std::ofstream(FConfigHome / "pictavo" / "twain_32.conf", std::ios::binary) << text;
}

}  // namespace Pictavo::Test
