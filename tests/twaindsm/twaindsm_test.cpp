// The project's standard sources, manager, component and pictavo-scan against the TWAIN Working
// Group's manager, and Pictavo's manager against a TWAIN 2 application of the tests' own,
// written from the standard: DF_APP2, MSG_OPENDSM without a window, DAT_ENTRYPOINT and the
// memory functions for everything handed over, sources walked and opened by Id, the callback
// (DAT_CALLBACK2) for MSG_XFERREADY. The same page scanned through either manager is the same
// DIB, byte for byte.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dib_layout.h"
#include "protocol/fix32.h"
#include "protocol/record_string.h"
#include "protocol/twain_records.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::Contains;

constexpr const char kVirtualScanner[] = "Pictavo Virtual Scanner";
constexpr const char kSaneDevice[] = "test:0";

// ---- A TWAIN 2 application ----------------------------------------------------------------

// What the callback heard, from whichever thread the manager calls it on.
struct Signals {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<TW_UINT16> messages;
};
Signals gSignals;

TW_UINT16 TWAIN_CALL OnSignal(PDCIdentity, PDCIdentity, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF) {
  if (DG != DG_CONTROL || DAT != DAT_NULL) return TWRC_FAILURE;
  {
    const std::lock_guard guard(gSignals.lock);
    gSignals.messages.push_back(MSG);
  }
  gSignals.arrived.notify_all();
  return TWRC_SUCCESS;  // nothing else from in here: no TWAIN call
}

class Twain2Application {
 public:
  explicit Twain2Application(const char* library) {
    FLibrary = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (FLibrary == nullptr) return;
    FEntry = reinterpret_cast<TDSMEntryProc>(dlsym(FLibrary, "DSM_Entry"));
    FApp.Version.MajorNum = 1;
    FApp.Version.Language = TWLG_USA;
    FApp.Version.Country = TWCY_USA;
    StoreRecordString(FApp.Version.Info, "1.0");
    FApp.ProtocolMajor = 2;
    FApp.ProtocolMinor = 4;
    FApp.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
    StoreRecordString(FApp.Manufacturer, "Pictavo Tests");
    StoreRecordString(FApp.ProductFamily, "Interoperability");
    StoreRecordString(FApp.ProductName, "TWAIN 2 test application");
  }
  ~Twain2Application() {
    if (FSourceOpen) Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &FSource);
    if (FManagerOpen) Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr);
    if (FLibrary) dlclose(FLibrary);
  }
  Twain2Application(const Twain2Application&) = delete;
  Twain2Application& operator=(const Twain2Application&) = delete;

  bool Loaded() const { return FEntry != nullptr; }
  TW_UINT16 Call(PDCIdentity dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF data) {
    return FEntry(&FApp, dest, DG, DAT, MSG, data);
  }
  TW_UINT16 Condition(PDCIdentity dest) {
    TDCStatus status{};
    return Call(dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS ? status.ConditionCode : 0xFFFF;
  }

  // MSG_OPENDSM without a window, then the entry point.
  void Open() {
    ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr), TWRC_SUCCESS);
    FManagerOpen = true;
    ASSERT_NE(FApp.SupportedGroups & DF_DSM2, 0u) << "a TWAIN 2 manager says so";
    FEntryPoint.Size = sizeof(FEntryPoint);
    ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &FEntryPoint), TWRC_SUCCESS);
    // Copied out: the record is packed, so its pointers need not be aligned for a reference.
    const TDSMMemAllocate allocate = FEntryPoint.DSM_MemAllocate;
    const TDSMMemLock lock = FEntryPoint.DSM_MemLock;
    ASSERT_NE(allocate, nullptr);
    ASSERT_NE(lock, nullptr);
  }

  // GETFIRST, GETNEXT: every identity carries an Id of its own.
  std::vector<TDCIdentity> Sources() {
    std::vector<TDCIdentity> listed;
    TDCIdentity identity{};
    for (TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &identity); rc == TWRC_SUCCESS;
         rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &identity)) {
      listed.push_back(identity);
    }
    return listed;
  }
  std::vector<std::string> SourceNames() {
    std::vector<std::string> names;
    for (const TDCIdentity& identity : Sources()) names.emplace_back(RecordString(identity.ProductName));
    return names;
  }

  // Opens the listed source by its identity (its Id), registers the callback.
  void OpenSource(const std::string& name) {
    std::optional<TDCIdentity> wanted;
    for (const TDCIdentity& identity : Sources()) {
      ASSERT_NE(identity.Id, 0u) << "a listed source has an Id";
      if (RecordString(identity.ProductName) == name) wanted = identity;
    }
    ASSERT_TRUE(wanted) << name << " is not listed";
    FSource = *wanted;
    ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &FSource), TWRC_SUCCESS) << Condition(nullptr);
    FSourceOpen = true;
    ASSERT_EQ(FSource.Id, wanted->Id) << "opened under the Id it was listed with";
    ASSERT_NE(FSource.SupportedGroups & DF_DS2, 0u) << "a TWAIN 2 source";
    TTWCallback2 callback{reinterpret_cast<TW_MEMREF>(&OnSignal), 0, 0};
    ASSERT_EQ(Call(&FSource, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);
  }

  // A one-value MSG_SET, its container from the manager's memory.
  TW_UINT16 SetOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value) {
    TTWCapability capability{cap, TWON_ONEVALUE, FEntryPoint.DSM_MemAllocate(sizeof(TTWOneValue))};
    auto* one = static_cast<TTWOneValue*>(FEntryPoint.DSM_MemLock(capability.hContainer));
    one->ItemType = itemType;
    one->Item = value;
    FEntryPoint.DSM_MemUnlock(capability.hContainer);
    const TW_UINT16 rc = Call(&FSource, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    FEntryPoint.DSM_MemFree(capability.hContainer);
    return rc;
  }
  // A one-value MSG_GET: the container the source handed over, read and freed through the
  // manager's functions.
  std::optional<TW_UINT32> GetOneValue(TW_UINT16 cap) {
    TTWCapability capability{cap, TWON_DONTCARE16, TW_HANDLE{}};
    if (Call(&FSource, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability) != TWRC_SUCCESS) return std::nullopt;
    std::optional<TW_UINT32> value;
    if (const auto* one = static_cast<const TTWOneValue*>(FEntryPoint.DSM_MemLock(capability.hContainer));
        one != nullptr && capability.ConType == TWON_ONEVALUE) {
      const TW_UINT32 item = one->Item;  // copied out: the packed field need not be aligned
      value = item;
    }
    FEntryPoint.DSM_MemUnlock(capability.hContainer);
    FEntryPoint.DSM_MemFree(capability.hContainer);
    return value;
  }

  // Enables without the dialog, waits for the callback's MSG_XFERREADY, takes one native image
  // and copies the DIB out of the manager's block; then ends the transfers and disables.
  std::vector<std::uint8_t> ScanOnePage() {
    {
      const std::lock_guard guard(gSignals.lock);
      gSignals.messages.clear();
    }
    TDCUserInterface ui{};
    if (Call(&FSource, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
      ADD_FAILURE() << "MSG_ENABLEDS refused: " << Condition(&FSource);
      return {};
    }
    {
      std::unique_lock guard(gSignals.lock);
      const bool ready = gSignals.arrived.wait_for(guard, std::chrono::seconds(30), [] {
        return std::find(gSignals.messages.begin(), gSignals.messages.end(), MSG_XFERREADY) != gSignals.messages.end();
      });
      if (!ready) {
        ADD_FAILURE() << "no MSG_XFERREADY came through the callback";
        return {};
      }
    }
    TDCImageInfo info{};
    EXPECT_EQ(Call(&FSource, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    TW_HANDLE handle{};
    std::vector<std::uint8_t> dib;
    EXPECT_EQ(Call(&FSource, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
    if (handle != TW_HANDLE{}) {
      const auto* bytes = static_cast<const std::uint8_t*>(FEntryPoint.DSM_MemLock(handle));
      const Dib::Bytes header = Dib::TrustedHeader(bytes);
      const std::optional<Dib::Layout> layout = Dib::ReadHeader(header);
      EXPECT_TRUE(layout) << "a DIB";
      if (layout) {
        EXPECT_EQ(layout->width, info.ImageWidth);
        EXPECT_EQ(layout->height, info.ImageLength);
        dib.assign(bytes, bytes + layout->infoSize + layout->imageSize);
      }
      FEntryPoint.DSM_MemUnlock(handle);
      FEntryPoint.DSM_MemFree(handle);
    }
    TDCPendingXfers pending{};
    EXPECT_EQ(Call(&FSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    if (pending.Count != 0) {
      EXPECT_EQ(Call(&FSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    }
    EXPECT_EQ(Call(&FSource, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    return dib;
  }

 private:
  void* FLibrary = nullptr;
  TDSMEntryProc FEntry = nullptr;
  TDCIdentity FApp{};
  TDCIdentity FSource{};
  TDCEntryPoint FEntryPoint{};
  bool FManagerOpen = false;
  bool FSourceOpen = false;
};

// ---- The fixture: SANE's test backend only, private configuration, no terminal ------------

// SANE keeps the configuration folder it first read for the whole process: one folder serves
// every test of the program, and goes when the program ends.
const std::filesystem::path& SaneConfigDir() {
  static const struct Folder {
    std::filesystem::path path;
    Folder() {
      char pattern[] = "/tmp/pictavo-twaindsm-sane-XXXXXX";
      if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary directory");
      path = pattern;
      std::ofstream(path / "dll.conf") << "test\n";
      // A pattern shows misplaced pixels where solid black would not.
      std::ofstream(path / "test.conf") << "number_of_devices 1\nmode Gray\ndepth 8\nresolution 50.0\n"
                                           "test-picture \"Color pattern\"\nbr_x 40.0\nbr_y 50.0\n";
    }
    ~Folder() {
      std::error_code error;
      std::filesystem::remove_all(path, error);
    }
  } folder;
  return folder.path;
}

class InteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pictavo-twaindsm-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FDir = pattern;
    std::filesystem::create_directories(FDir / "no-modules");
    setenv("SANE_CONFIG_DIR", SaneConfigDir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
    setenv("PICTAVO_DSM_NO_TTY", "1", 1);
    unsetenv("PICTAVO_SANE_DEVICE");
    unsetenv("PICTAVO_TWAIN_MANAGER");
    // Pictavo's manager: no modules of its own folder, so the SANE source it lists is the
    // standard one of the source directory, PictavoSane.ds.
    setenv("PICTAVO_TWAIN_SOURCES", (FDir / "no-modules").c_str(), 1);
    setenv("PICTAVO_TWAIN_DS_DIRECTORY", TWAINDSM_SOURCES_DIR, 1);
    // The programs run here find the TWAIN Working Group's manager as a user's would find
    // an installed one: on the library path.
    setenv("LD_LIBRARY_PATH", TWAINDSM_LIBRARY_DIR, 1);
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(FDir, error);
  }

  // The page of `source` at 50 dpi, grey, through the manager `library`.
  std::vector<std::uint8_t> ScanThrough(const char* library, const std::string& source) {
    Twain2Application app(library);
    EXPECT_TRUE(app.Loaded()) << library << ": " << dlerror();
    if (!app.Loaded()) return {};
    app.Open();
    app.OpenSource(source);
    if (::testing::Test::HasFatalFailure()) return {};
    EXPECT_EQ(app.SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
    EXPECT_EQ(app.SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, Fix32Bits(DoubleToFix32(50))), TWRC_SUCCESS);
    EXPECT_EQ(app.SetOneValue(ICAP_YRESOLUTION, TWTY_FIX32, Fix32Bits(DoubleToFix32(50))), TWRC_SUCCESS);
    EXPECT_EQ(app.GetOneValue(ICAP_PIXELTYPE), std::optional<TW_UINT32>(TWPT_GRAY)) << "read back through the heap";
    return app.ScanOnePage();
  }

  // bin/pictavo-scan with these arguments in the test's directory; its exit code.
  int RunScan(const std::string& args) {
    const std::string command = "cd '" + FDir.string() + "' && '" PICTAVO_SCAN_PROGRAM "' " + args +
                                " </dev/null >'" + (FDir / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const {
    std::ifstream in(FDir / "out.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<char> FileBytes(const std::string& name) const {
    std::ifstream in(FDir / name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path FDir;
};

TEST_F(InteropTest, TheWorkingGroupsManagerListsTheProjectsStandardSources) {
  Twain2Application app(TWAINDSM_LIBRARY);
  ASSERT_TRUE(app.Loaded()) << dlerror();
  app.Open();
  const std::vector<TDCIdentity> sources = app.Sources();
  std::vector<std::string> names;
  std::vector<TW_UINT32> ids;
  for (const TDCIdentity& identity : sources) {
    names.emplace_back(RecordString(identity.ProductName));
    ids.push_back(identity.Id);
  }
  EXPECT_THAT(names, Contains(kVirtualScanner));
  EXPECT_THAT(names, Contains(kSaneDevice));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "distinct Ids";
}

class SamePageThroughBothManagers : public InteropTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SamePageThroughBothManagers, FromATwain2ApplicationOfItsOwn) {
  const std::vector<std::uint8_t> theirs = ScanThrough(TWAINDSM_LIBRARY, GetParam());
  const std::vector<std::uint8_t> ours = ScanThrough(PICTAVO_MANAGER_LIBRARY, GetParam());
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(theirs.size(), ours.size());
  EXPECT_TRUE(theirs == ours) << "the same DIB through either manager";
}

TEST_P(SamePageThroughBothManagers, FromPictavoScanAndItsComponent) {
  const std::string source = std::string("-d '") + GetParam() + "' --xres 50 --yres 50 --pixel-type gray --raw";
  ASSERT_EQ(RunScan("--manager twaindsm " + source + " --out theirs.bmp"), 0) << Output();
  ASSERT_EQ(RunScan("--manager pictavo " + source + " --out ours.bmp"), 0) << Output();
  const std::vector<char> theirs = FileBytes("theirs.bmp");
  ASSERT_GT(theirs.size(), 54u);
  EXPECT_TRUE(theirs == FileBytes("ours.bmp")) << "the same page through either manager";
  // The environment variable chooses as the option does.
  setenv("PICTAVO_TWAIN_MANAGER", "twaindsm", 1);
  ASSERT_EQ(RunScan(source + " --out chosen.bmp"), 0) << Output();
  unsetenv("PICTAVO_TWAIN_MANAGER");
  EXPECT_TRUE(theirs == FileBytes("chosen.bmp"));
}

TEST_P(SamePageThroughBothManagers, ThroughMemoryTransfers) {
  // The strips' buffers are the application's, of the manager's memory, which the source locks
  // with the manager's functions.
  const std::string source = std::string("-d '") + GetParam() + "' --xres 50 --yres 50 --pixel-type gray --transfer memory";
  ASSERT_EQ(RunScan("--manager twaindsm " + source + " --out theirs.bmp"), 0) << Output();
  ASSERT_EQ(RunScan("--manager pictavo " + source + " --out ours.bmp"), 0) << Output();
  const std::vector<char> theirs = FileBytes("theirs.bmp");
  ASSERT_GT(theirs.size(), 54u);
  EXPECT_TRUE(theirs == FileBytes("ours.bmp")) << "the same page through either manager";
}

INSTANTIATE_TEST_SUITE_P(Sources, SamePageThroughBothManagers, ::testing::Values(kVirtualScanner, kSaneDevice),
                         [](const auto& info) {
                           return std::string(info.param) == kVirtualScanner ? "VirtualScanner" : "SaneTestBackend";
                         });

}  // namespace
}  // namespace Pictavo::Test
