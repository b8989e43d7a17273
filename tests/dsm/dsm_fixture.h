#pragma once
// DsmTest: the test program as a TWAIN application of bin/libtwain_32.so, loaded from disk
// with LoadLibraryA("TWAIN_32.DLL") exactly as the component loads it. Each test gets its own
// configuration directory (XDG_CONFIG_HOME), the test source directory (PICTAVO_TWAIN_SOURCES)
// and PICTAVO_DSM_NO_TTY, so nothing waits for a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/dsm/test_source_probe.h"

namespace Pictavo::Test {

constexpr const char kTestSourceName[] = "Pictavo Test Source";
constexpr const char kVirtualScannerName[] = "Pictavo Virtual Scanner";

// TWAIN records are packed: a field is copied out before gtest binds a reference to it.
template <class T>
constexpr T Field(T value) {
  return value;
}

// An application identity as the engine makes one; Id 0 until the manager assigns one.
Pictavo::TDCIdentity MakeApplication(const char* productName);

// A source identity asking for a ProductName (empty: the default source).
Pictavo::TDCIdentity SourceNamed(const char* productName);

class DsmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Pictavo::TW_UINT16 Call(Pictavo::TDCIdentity& app, Pictavo::TDCIdentity* dest, Pictavo::TW_UINT32 DG,
                          Pictavo::TW_UINT16 DAT, Pictavo::TW_UINT16 MSG, void* data);
  // MSG_OPENDSM with that parent window. What these helpers open is remembered, so that
  // TearDown closes whatever a failing test left open.
  Pictavo::TW_UINT16 OpenManager(Pictavo::TDCIdentity& app, HWND parent = 0);
  // MSG_OPENDSM with a null pData, as a Linux application without a window sends it.
  Pictavo::TW_UINT16 OpenManagerWithoutWindow(Pictavo::TDCIdentity& app);
  Pictavo::TW_UINT16 CloseManager(Pictavo::TDCIdentity& app);
  Pictavo::TW_UINT16 OpenSource(Pictavo::TDCIdentity& app, Pictavo::TDCIdentity& source);
  Pictavo::TW_UINT16 CloseSource(Pictavo::TDCIdentity& app, Pictavo::TDCIdentity& source);
  Pictavo::TW_UINT16 Enable(Pictavo::TDCIdentity& app, Pictavo::TDCIdentity& source);
  Pictavo::TW_UINT16 Disable(Pictavo::TDCIdentity& app, Pictavo::TDCIdentity& source);
  // Offers each message waiting in this thread's queue to `source` with MSG_PROCESSEVENT, as
  // an application's loop does: the events handed over, in order.
  std::vector<Pictavo::TW_UINT16> PumpEvents(Pictavo::TDCIdentity& app, Pictavo::TDCIdentity& source);
  // DAT_STATUS / MSG_GET; the condition, or 0xFFFF when the request itself failed.
  Pictavo::TW_UINT16 Status(Pictavo::TDCIdentity& app, Pictavo::TDCIdentity* dest = nullptr);
  // The ProductNames of GETFIRST / GETNEXT, in order, and the code that ended the walk.
  std::vector<std::string> ListSources(Pictavo::TDCIdentity& app, Pictavo::TW_UINT16* endCode = nullptr);

  // The test source's probe; the manager must have been opened (it loads the modules).
  TestSourceProbe& Probe();
  // What the test source received since the last call, as (DG, DAT, MSG) of the given origin.
  std::vector<ReceivedTriplet> TakeReceived();

  std::filesystem::path ConfigDirectory() const { return FConfigHome; }
  void WriteConfigFile(const std::string& text);

  Pictavo::TDSMEntryProc FEntry = nullptr;

 private:
  HMODULE FModule = 0;
  void* FProbeModule = nullptr;
  std::filesystem::path FConfigHome;
  // Copies: the identities a test opens with may be its local variables.
  std::vector<Pictavo::TDCIdentity> FOpenApplications;
  std::vector<std::pair<Pictavo::TDCIdentity, Pictavo::TDCIdentity>> FOpenSources;
};

}  // namespace Pictavo::Test
