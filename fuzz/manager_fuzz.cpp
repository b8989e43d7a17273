// The manager with its virtual scanner, driven by two applications through any sequence of
// triplets, with forged source calls among them: events reported through the export or
// through the sources' own entry points under other identities. After every triplet the
// manager's records must keep their rules (Manager::BrokenInvariant); at the end each
// application closes down the TWAIN way, which must always succeed, and the manager must be
// back where it started with no global block left.
#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dsm/event_message.h"
#include "dsm/manager.h"
#include "dsm/manager_entry_point.h"
#include "fuzz/fuzz_input.h"
#include "platform/linux/win32_hooks.h"

using namespace Pictavo;
using Pictavo::Fuzz::Broken;
using Pictavo::Fuzz::Check;
using Pictavo::Fuzz::FuzzInput;

extern "C" TW_UINT16 TWAIN_CALL DSM_Entry(PDCIdentity, PDCIdentity, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);

namespace {

constexpr const char kScanner[] = "Pictavo Virtual Scanner";

struct App {
  TDCIdentity identity{};
  TDCIdentity source{};  // the source it opened last
  bool managerOpen = false;
};

void Reset(App& app, const char* name) {
  app = App{};
  app.identity.ProtocolMajor = 2;
  app.identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
  std::strcpy(app.identity.ProductName, name);
}

TW_UINT16 Call(App& app, TDCIdentity* dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, void* data) {
  const TW_UINT16 rc = DSM_Entry(&app.identity, dest, DG, DAT, MSG, data);
  if (rc > TWRC_DATANOTAVAILABLE) Broken("an unknown return code: " + std::to_string(rc));
  if (rc == TWRC_SUCCESS && DG == DG_CONTROL && DAT == DAT_PARENT) app.managerOpen = MSG == MSG_OPENDSM;
  return rc;
}

void FreeHandle(TW_HANDLE handle) {
  if (handle != 0) GlobalFree(handle);
}

// One message of the queue (the manager's, most likely), or an application's own message.
void ProcessEvent(App& app, FuzzInput& in) {
  MSG msg{};
  if ((in.Byte() & 1) == 0 || !PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    msg.message = in.Byte() % 2 == 0 ? WM_TIMER : Dsm::kDsmEventMessage;
    msg.wParam = in.Byte() % 2 == 0 ? app.source.Id : in.Long();
  }
  TDCEvent event{&msg, MSG_NULL};
  Call(app, &app.source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
}

void OpenSource(App& app, FuzzInput& in) {
  TDCIdentity source{};
  switch (in.Byte() % 3) {
    case 0: std::strcpy(source.ProductName, kScanner); break;
    case 1: break;  // the default source
    default: {
      const auto name = in.Bytes(TW_STR32_CHARS);
      std::memcpy(source.ProductName, name.data(), name.size());
    }
  }
  // A refusal leaves the source opened before, if any, as it was.
  if (Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source) == TWRC_SUCCESS) app.source = source;
}

// A call that claims to come from a source.
void Forge(App& app, App& other, FuzzInput& in) {
  static constexpr std::array<TW_UINT16, 4> kEvents{MSG_XFERREADY, MSG_CLOSEDSREQ, MSG_CLOSEDSOK, MSG_DEVICEEVENT};
  const TW_UINT16 event = kEvents[in.Byte() % kEvents.size()];
  TDCIdentity origin = app.source;
  TDCIdentity dest = (in.Byte() & 1) != 0 ? other.identity : app.identity;
  if ((in.Byte() & 1) != 0) origin.Id = in.Byte();  // a guessed Id
  switch (in.Byte() % 3) {
    case 0:  // through the export, as an application would
      DSM_Entry(&origin, &dest, DG_CONTROL, DAT_NULL, event, nullptr);
      break;
    case 1: {  // through a source's entry point, any slot
      const TDCEntryPoint entry = Dsm::SourceEntryPoint(in.Byte() % Dsm::kSourceCallbackSlots);
      entry.DSM_Entry(&origin, &dest, DG_CONTROL, DAT_NULL, event, nullptr);
      break;
    }
    default:  // a slot past the end
      Dsm::TheManager().SourceEntry(Dsm::kSourceCallbackSlots + in.Byte(), &origin, &dest, DG_CONTROL, DAT_NULL, event,
                                    nullptr);
  }
}

void Step(App& app, App& other, FuzzInput& in) {
  HWND parent = 0;  // events go to this thread's queue
  // The scanner's own dialog never asks here (PICTAVO_DSM_NO_TTY): ShowUI is safe to vary.
  const std::uint8_t uiChoice = in.Byte();
  TDCUserInterface ui{static_cast<TW_BOOL>(uiChoice & 1), static_cast<TW_BOOL>((uiChoice >> 1) & 1), 0};
  const TW_UINT16 enable = (uiChoice & 4) != 0 ? MSG_ENABLEDSUIONLY : MSG_ENABLEDS;
  TDCPendingXfers pending{};
  TDCImageInfo info{};
  TDCImageLayout layout{};
  TDCStatus status{};
  TDCEntryPoint entry{sizeof(TDCEntryPoint), nullptr, nullptr, nullptr, nullptr, nullptr};
  TDCIdentity listed{};
  TW_HANDLE handle{};  // a source writes a whole TW_HANDLE
  TTWCapability capability{};
  switch (in.Byte() % 24) {
    case 0: Call(app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent); break;
    case 1: Call(app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent); break;
    case 2: Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &listed); break;
    case 3: Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &listed); break;
    case 4: Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &listed); break;
    case 5: Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &listed); break;
    case 6: OpenSource(app, in); break;
    case 7: Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &app.source); break;
    case 8: Call(app, &app.source, DG_CONTROL, DAT_USERINTERFACE, enable, &ui); break;
    case 9: Call(app, &app.source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui); break;
    case 10: ProcessEvent(app, in); break;
    case 11: Call(app, &app.source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info); break;
    case 12:
      Call(app, &app.source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
      FreeHandle(handle);
      break;
    case 13: Call(app, &app.source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending); break;
    case 14: Call(app, &app.source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending); break;
    case 15: Call(app, &app.source, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending); break;
    case 16:
      capability.Cap = in.Word();
      capability.ConType = TWON_DONTCARE16;
      Call(app, &app.source, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability);
      FreeHandle(capability.hContainer);
      break;
    case 17: Call(app, &app.source, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout); break;
    case 18: Call(app, &app.source, DG_CONTROL, DAT_STATUS, MSG_GET, &status); break;
    case 19: Call(app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status); break;
    case 20: Call(app, nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &entry); break;
    case 21: Forge(app, other, in); break;
    case 22: {  // the other application's source, named as this one's
      TDCIdentity theirs = other.source;
      Call(app, &theirs, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
      break;
    }
    default: {  // any triplet, with a zeroed record as large as the largest (TW_PALETTE8)
      alignas(8) std::array<std::uint8_t, 2048> record{};
      const TW_UINT32 DG = (in.Byte() & 1) != 0 ? DG_CONTROL : DG_IMAGE;
      const TW_UINT16 DAT = in.Word();
      const TW_UINT16 MSG = in.Word();
      // Only triplets that hand out no block and open nothing: those are covered above, where
      // what they give is kept or freed.
      if (DAT == DAT_IMAGENATIVEXFER || DAT == DAT_CAPABILITY || DAT == DAT_IMAGEMEMXFER || DAT == DAT_PARENT ||
          DAT == DAT_IDENTITY) {
        break;
      }
      Call(app, (in.Byte() & 1) != 0 ? &app.source : nullptr, DG, DAT, MSG, record.data());
    }
  }
}

// The way down from any state, as the TWAIN standard takes it; each step once.
void CloseDown(App& app) {
  TDCPendingXfers pending{};
  TDCUserInterface ui{};
  HWND parent = 0;
  for (int i = 0; i < 2; ++i) Call(app, &app.source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  Call(app, &app.source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  Call(app, &app.source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &app.source);
  if (app.managerOpen && Call(app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent) != TWRC_SUCCESS) {
    Broken("an application cannot close the manager after the way down");
  }
}

void DrainQueue() {
  MSG msg{};
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
  }
}

// The run's own configuration folder, removed when the fuzzer ends its run.
char gConfigFolder[] = "/tmp/pictavo-manager-fuzz-XXXXXX";

void RemoveConfigFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(gConfigFolder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Nothing asks at a terminal, nothing is remembered, no modules but the built-in source.
  setenv("PICTAVO_DSM_NO_TTY", "1", 1);
  unsetenv("PICTAVO_TWAIN_SOURCES");
  if (mkdtemp(gConfigFolder) != nullptr) {
    setenv("XDG_CONFIG_HOME", gConfigFolder, 1);
    std::atexit(RemoveConfigFolder);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Dsm::Manager& manager = Dsm::TheManager();
  Check(manager.Idle(), "the manager was not idle before the run");
  const std::size_t blocks = Win32::LiveGlobalBlocks();
  std::array<App, 2> apps;
  Reset(apps[0], "First");
  Reset(apps[1], "Second");
  for (int steps = 0; steps < 200 && !in.Empty(); ++steps) {
    const std::size_t who = in.Byte() & 1;
    Step(apps[who], apps[1 - who], in);
    if (const std::string broken = manager.BrokenInvariant(); !broken.empty()) Broken(broken);
  }
  for (App& app : apps) {
    CloseDown(app);
    if (const std::string broken = manager.BrokenInvariant(); !broken.empty()) Broken(broken);
  }
  DrainQueue();
  Check(manager.Idle(), "the manager is not idle after every application closed down");
  Check(Win32::LiveGlobalBlocks() == blocks, "a global block was left behind");
  return 0;
}
