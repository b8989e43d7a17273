/*
 * Drives a TWAIN source through DSM_Entry as an application would, on SANE's test backend, and
 * fetches scanimage's picture of the same configuration for comparison. SetUp writes the
 * configuration, sets the environment and loads the manager; a test then opens the source, sets
 * capabilities, enables, transfers and disables, and TearDown closes what is still open, going by
 * FSourceOpen and FManagerOpen. The configuration directory lasts for the whole process, while
 * FDir is new for each test. Source pages become DecodedDib and scanimage's become ReferenceImage,
 * and SamePixels compares their colours.
 */
#include "tests/sane/sane_fixture.h"

#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "dsm/terminal.h"
#include "tests/sane/sane_call_probe.h"
#include "platform/win32.h"
#include "protocol/fix32.h"
#include "protocol/transfer_records.h"

namespace Pictavo::Test {

using namespace Pictavo;

namespace {

// The backend's own defaults (as Debian's test.conf has them), except the picture: a pattern
// shows misplaced pixels where solid black would not.
const std::map<std::string, std::string> kTestConf{
    {"number_of_devices", "2"},   {"mode", "Gray"},
    {"depth", "8"},               {"hand-scanner", "false"},
    {"three-pass", "false"},      {"three-pass-order", "RGB"},
    {"resolution_min", "1.0"},    {"resolution_max", "1200.0"},
    {"resolution_quant", "1.0"},  {"resolution", "50.0"},
    {"test-picture", "\"Color pattern\""}, {"invert-endianess", "false"},
    {"read-limit", "false"},      {"read-limit-size", "1"},
    {"read-delay", "false"},      {"read-delay-duration", "1000"},
    {"read-status-code", "\"Default\""}, {"fuzzy-parameters", "false"},
    {"ppl-loss", "0"},            {"non-blocking", "false"},
    {"select-fd", "false"},       {"enable-test-options", "false"},
    {"geometry_min", "0.0"},      {"geometry_max", "200.0"},
    {"geometry_quant", "1.0"},    {"tl_x", "0.0"},
    {"tl_y", "0.0"},              {"br_x", "80.0"},
    {"br_y", "100.0"},
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The next header token of a PNM file, past blanks and comments.
std::string Token(std::istream& in) {
  // The blank that ends a token is consumed with it. ReadPnm relies on this: after the last header
  // number the stream stands on the first byte of pixel data. At the end of the file the token may
  // be empty.
  std::string token;
  for (int c = in.get(); c != EOF; c = in.get()) {
    // A comment runs to the end of its line and does not end a token already begun.
    if (c == '#') {
      while (c != EOF && c != '\n') c = in.get();
      continue;
    }
    if (std::isspace(c)) {
      if (!token.empty()) return token;
      continue;
    }
    token += static_cast<char>(c);
  }
  return token;
}

}  // namespace

// Reads bitmaps (P4), grey maps (P5) and pixmaps (P6) in their binary forms. A rowBytes larger
// than the pixels need says that the rows in the file are padded to that length; a smaller one has
// no effect. A file with too few rows gives nullopt, which is how ScanWithScanimage recognises an
// incomplete scan.
std::optional<ReferenceImage> ReadPnm(const std::filesystem::path& file, std::size_t rowBytes) {
  std::ifstream in(file, std::ios::binary);
  const std::string magic = Token(in);
  // A missing or empty file ends here too, as its first token is empty.
  if (magic != "P4" && magic != "P5" && magic != "P6") return std::nullopt;
  ReferenceImage image;
  image.width = std::stoi(Token(in));
  image.height = std::stoi(Token(in));
  int maxval = 1;
  if (magic != "P4") maxval = std::stoi(Token(in));  // the single blank after it was taken
  image.lineart = magic == "P4";
  image.channels = magic == "P6" ? 3 : 1;
  // A maxval above 255 means two bytes for each sample, as in scanimage's 16-bit output.
  const int sampleBytes = maxval > 255 ? 2 : 1;
  if (image.lineart) {
    // Bitmap rows are packed to whole bytes: 157 pixels take (157 + 7) / 8 = 20. This local hides
    // the parameter, so padding plays no part for lineart.
    const std::size_t rowBytes = (static_cast<std::size_t>(image.width) + 7) / 8;
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; y < image.height; ++y) {
      if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(rowBytes))) return std::nullopt;
      // The bit is kept as stored, where 1 is black in a PBM; Colour() turns it into a colour.
      for (int x = 0; x < image.width; ++x) image.pixels.push_back((row[x / 8] >> (7 - x % 8)) & 1);
    }
    return image;
  }
  const std::size_t pixelRow = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels * sampleBytes);
  // The buffer is as long as the row in the file, so a read takes any padding along with the
  // pixels and the next row starts in the right place.
  std::vector<unsigned char> row(std::max(rowBytes, pixelRow));
  for (int y = 0; y < image.height; ++y) {
    if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()))) return std::nullopt;
    const unsigned char* sample = row.data();
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t pixel = 0;
      // Only the first, high byte of a 16-bit sample counts: 0x12 0x34 gives 0x12. Three channels
      // are shifted together into 0x00RRGGBB, one channel stays a plain level.
      for (int c = 0; c < image.channels; ++c, sample += sampleBytes) pixel = (pixel << 8) | sample[0];  // big-endian
      image.pixels.push_back(pixel);
    }
  }
  return image;
}

// Brings the three kinds of pixel to 0x00RRGGBB, so pages of any depth compare alike. A lineart 1
// is black, a grey level is repeated in each channel (0x80 gives 0x808080), and a colour is
// already in that form.
std::uint32_t ReferenceImage::Colour(int x, int y) const {
  const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  if (lineart) return p != 0 ? 0x000000u : 0xFFFFFFu;
  if (channels == 1) return p * 0x010101u;
  return p;
}

std::optional<ReferenceImage> ScanWithScanimage(const std::filesystem::path& configDir,
                                                const std::vector<std::string>& args, std::size_t rowBytes) {
  const auto out = configDir / "scanimage.pnm";
  // Bounded in time: the test backend's reader thread, cancelled at the end of the scan, can
  // leave the dynamic loader's lock held, and scanimage then hangs in sane_exit after it wrote
  // the whole image. A complete image counts however scanimage ended. The same race, rarely,
  // hangs scanimage before its image is whole (more often with three frames, three reader
  // threads): such a run is tried again, three times in all, before the reference counts as
  // missing.
  std::string command = "SANE_CONFIG_DIR=" + Quoted(configDir.string()) + " LD_BIND_NOW=1 timeout -s KILL 20 " +
                        SCANIMAGE_PROGRAM + " -d test:0 --format=pnm";
  // Each argument is quoted on its own, so blanks or quotes in it reach scanimage unchanged.
  for (const std::string& arg : args) command += " " + Quoted(arg);
  // The shell empties the output file at the start of each attempt, so an image from an earlier
  // call or attempt cannot pass for this one's.
  command += " > " + Quoted(out.string()) + " 2> " + Quoted((configDir / "scanimage.err").string());
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The exit status says nothing useful here, as a killed scanimage may have written its whole
    // image; ReadPnm decides by the rows present.
    static_cast<void>(std::system(command.c_str()));
    if (std::optional<ReferenceImage> image = ReadPnm(out, rowBytes)) return image;
  }
  return std::nullopt;
}

::testing::AssertionResult SamePixels(const DecodedDib& dib, const ReferenceImage& reference) {
  // Sizes come first, since the loop below indexes both images by the reference's size.
  if (dib.width != reference.width || dib.Rows() != reference.height) {
    return ::testing::AssertionFailure() << "the page is " << dib.width << " x " << dib.Rows() << ", scanimage's "
                                         << reference.width << " x " << reference.height;
  }
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      if (dib.Colour(x, y) != reference.Colour(x, y)) {
        // Stops at the first difference. The position is written before std::hex takes effect, so
        // it is decimal and only the colours are hexadecimal.
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << dib.Colour(x, y)
                                             << ", scanimage's " << reference.Colour(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Made on the first call and the same path from then on, so the source and scanimage find one
// configuration in every test of the process. Tests therefore rewrite its files and do not get a
// directory each.
std::filesystem::path SaneSourceTest::ConfigDir() {
  static const std::filesystem::path dir = [] {
    // A writable array, because mkdtemp puts the name it chose over the X characters.
    char pattern[] = "/tmp/pictavo-sane-config-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary directory");
    const std::filesystem::path made = pattern;
    // Removed when the program ends: every test of this process shares it.
    static struct Remover {
      // A copy of its own: the remover is complete before dir is, so at exit dir is destroyed
      // first and could no longer be read.
      std::filesystem::path path;
      ~Remover() {
        // The overload with an error code does not throw, which a destructor at exit must not do.
        std::error_code error;
        std::filesystem::remove_all(path, error);
      }
    } remover{made};
    return made;
  }();
  return dir;
}

void SaneSourceTest::SetUp() {
  // Puts the shared script back to its initial state, so what one test set does not reach the
  // next.
  Script() = SaneScript{};
  char pattern[] = "/tmp/pictavo-sane-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  FDir = pattern;
  std::filesystem::create_directories(ConfigDir());
  // SANE's dll backend loads the backends named here. With test as the only entry, scanners
  // attached to the machine do not turn up in the tests.
  std::ofstream(ConfigDir() / "dll.conf") << "test\n";
  // Writes the defaults afresh, as the directory still holds the previous test's test.conf.
  Configure({});
  // The environment is set before the library is loaded, so the manager and its modules see these
  // values from their first look.
  setenv("SANE_CONFIG_DIR", ConfigDir().c_str(), 1);
  // Points the configuration home at this test's empty directory, so the settings of the user who
  // runs the tests have no influence.
  setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
  setenv(Pictavo::Dsm::kNoTerminalVariable, "1", 1);
  unsetenv("PICTAVO_TWAIN_SOURCES");  // the module is found beside the manager, by default
  unsetenv("PICTAVO_SANE_NETWORK");
  FModule = LoadLibraryA("TWAIN_32.DLL");
  // Handles below 32 count as a failed load, here and in TearDown.
  ASSERT_GE(FModule, 32u);
  FEntry = reinterpret_cast<TDSMEntryProc>(GetProcAddress(FModule, "DSM_Entry"));
  ASSERT_NE(FEntry, nullptr);
  FApp.Version.MajorNum = 1;
  FApp.ProtocolMajor = 2;
  FApp.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strcpy(FApp.ProductName, "SANE tests");
}

// Runs also when SetUp or the test stopped at a failed ASSERT, so each step depends on what was
// really opened, and the order is the reverse of opening: pages, source, manager, library.
void SaneSourceTest::TearDown() {
  if (FSourceOpen) {
    TDCPendingXfers pending{};
    // Ends the current page, drops the rest of the batch and disables the source. The results are
    // not checked, because a test that already did this leaves the source in a state where the
    // calls may be refused. Closing the source afterwards must succeed.
    Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    Disable();
    EXPECT_EQ(CloseSource(), TWRC_SUCCESS);
  }
  if (FManagerOpen) {
    HWND parent = 0;
    EXPECT_EQ(FEntry(&FApp, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
  }
  if (FModule >= 32) FreeLibrary(FModule);
  std::error_code error;
  std::filesystem::remove_all(FDir, error);
}

// Writes test.conf whole: the defaults with the given keys replaced or added. Nothing carries over
// from an earlier call, so a test passes all its options at once, before it opens the source.
// String values bring their own double quotes.
void SaneSourceTest::Configure(const std::map<std::string, std::string>& options) {
  std::map<std::string, std::string> conf = kTestConf;
  for (const auto& [key, value] : options) conf[key] = value;
  std::ofstream file(ConfigDir() / "test.conf");
  for (const auto& [key, value] : conf) file << key << ' ' << value << '\n';
}

TW_UINT16 SaneSourceTest::OpenManager() {
  HWND parent = 0;
  const TW_UINT16 rc = FEntry(&FApp, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
  FManagerOpen = rc == TWRC_SUCCESS;
  return rc;
}

// Needs the manager open already; unlike OpenSource it does not open it. Any return code but
// success ends the list.
std::vector<std::string> SaneSourceTest::ListSources() {
  std::vector<std::string> names;
  TDCIdentity source{};
  TW_UINT16 rc = FEntry(&FApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source);
  // The limit of 100 names keeps the test from hanging should the manager never report the end of
  // the list.
  while (rc == TWRC_SUCCESS && names.size() < 100) {
    // The length is bounded by the field, so a name that fills it without a terminator is not read
    // past its end.
    names.emplace_back(source.ProductName, strnlen(source.ProductName, sizeof(source.ProductName)));
    rc = FEntry(&FApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source);
  }
  return names;
}

// Opens the manager first if needed. The source is chosen by its product name alone, in an
// otherwise zeroed record; that same record then identifies the source in each later Call().
TW_UINT16 SaneSourceTest::OpenSource(const char* name) {
  if (!FManagerOpen && OpenManager() != TWRC_SUCCESS) return TWRC_FAILURE;
  FSource = TDCIdentity{};
  std::strncpy(FSource.ProductName, name, TW_STR32_CHARS);
  const TW_UINT16 rc = FEntry(&FApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &FSource);
  FSourceOpen = rc == TWRC_SUCCESS;
  return rc;
}

TW_UINT16 SaneSourceTest::CloseSource() {
  const TW_UINT16 rc = FEntry(&FApp, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &FSource);
  // The flag stays set when closing fails, so TearDown tries again and reports it.
  if (rc == TWRC_SUCCESS) FSourceOpen = false;
  return rc;
}

TW_UINT16 SaneSourceTest::Call(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, void* data) {
  return FEntry(&FApp, &FSource, DG, DAT, MSG, data);
}

TW_UINT16 SaneSourceTest::Condition() {
  TDCStatus status{};
  // 0xFFFF stands for a status that could not be read, so a test expecting a particular condition
  // code fails on it.
  if (Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return 0xFFFF;
  return status.ConditionCode;
}

TW_UINT16 SaneSourceTest::SetCapability(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
  TTWCapability capability{};
  capability.Cap = cap;
  capability.ConType = TWON_ONEVALUE;
  // GHND gives a movable, zeroed block: it has to be locked to get an address, and it is unlocked
  // again before the source receives the handle.
  capability.hContainer = GlobalAlloc(GHND, sizeof(TTWOneValue));
  auto* one = static_cast<TTWOneValue*>(GlobalLock(capability.hContainer));
  one->ItemType = itemType;
  one->Item = item;
  GlobalUnlock(capability.hContainer);
  const TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  // With MSG_SET the container remains the application's, so it is freed whether or not the source
  // accepted the value.
  GlobalFree(capability.hContainer);
  return rc;
}

TW_UINT16 SaneSourceTest::SetFix32(TW_UINT16 cap, double value) {
  // A one-value container has a 32-bit Item, so the two halves of the fixed-point number go in as
  // bits and not as a converted integer: 100.5 is whole part 100 and fraction 32768 / 65536.
  return SetCapability(cap, TWTY_FIX32, Fix32Bits(DoubleToFix32(value)));
}

SaneSourceTest::CapabilityRead SaneSourceTest::GetCapability(TW_UINT16 cap, TW_UINT16 msg) {
  CapabilityRead read;
  TTWCapability capability{};
  capability.Cap = cap;
  // Leaves the choice of container to the source; conType tells the test afterwards which layout
  // the bytes have.
  capability.ConType = TWON_DONTCARE16;
  read.rc = Call(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
  if (read.rc != TWRC_SUCCESS) return read;
  read.conType = capability.ConType;
  const auto* bytes = static_cast<const std::byte*>(GlobalLock(capability.hContainer));
  // Copies the container out before it is freed, since on a successful get the application owns
  // the block. GlobalSize may exceed the container's own length, so bytes can have a tail.
  read.bytes.assign(bytes, bytes + GlobalSize(capability.hContainer));
  GlobalUnlock(capability.hContainer);
  GlobalFree(capability.hContainer);
  return read;
}

TW_UINT16 SaneSourceTest::Enable(bool showUI) {
  TDCUserInterface ui{};
  ui.ShowUI = showUI ? 1 : 0;
  const TW_UINT16 rc = Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  // Pumps even when enabling failed, so FEvents describes this call and not an earlier one.
  FEvents = PumpEvents();
  return rc;
}

// Offers each waiting message to the source, as a TWAIN application does in its message loop, and
// keeps the notices that come back, such as MSG_XFERREADY. Messages that the source does not claim
// are dropped, not dispatched.
std::vector<TW_UINT16> SaneSourceTest::PumpEvents() {
  std::vector<TW_UINT16> events;
  MSG msg{};
  // Bounded: a manager that posts for ever must fail the test, not hang it.
  for (int taken = 0; taken < 100 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++taken) {
    TDCEvent event{&msg, MSG_NULL};
    if (Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT && event.TWMessage != MSG_NULL) {
      events.push_back(event.TWMessage);
    }
  }
  return events;
}

TW_UINT16 SaneSourceTest::Disable() {
  TDCUserInterface ui{};
  return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

// Takes one page as a DIB handle and ends it with MSG_ENDXFER whatever the outcome, so a failed
// page is given up here, whereas the file tests' TransferOneToFile keeps it.
TransferResult SaneSourceTest::TransferOne() {
  TransferResult result;
  result.infoRc = Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &result.info);
  TW_HANDLE handle{};  // the source writes a whole TW_HANDLE
  result.rc = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
  if (result.rc == TWRC_FAILURE) result.condition = Condition();
  if (result.rc == TWRC_XFERDONE && handle != 0) {
    const auto hglobal = static_cast<HGLOBAL>(handle);
    const auto* bytes = static_cast<const std::byte*>(GlobalLock(hglobal));
    result.dib = DecodeDib(std::span(bytes, GlobalSize(hglobal)));
    GlobalUnlock(hglobal);
    // A native transfer hands the block over to the application, so it is freed here once decoded.
    GlobalFree(hglobal);
  }
  TDCPendingXfers pending{};
  if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS) result.pending = pending.Count;
  return result;
}

// Puts a page together from its strips in the form of a DecodedDib, so it compares like a native
// one. A bufferSize of 0 means the source's preferred size.
TransferResult SaneSourceTest::TransferOneInMemory(TW_UINT32 bufferSize) {
  TransferResult result;
  result.infoRc = Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &result.info);
  TDCSetupMemXfer sizes{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &sizes), TWRC_SUCCESS);
  EXPECT_LE(+sizes.MinBufSize, +sizes.Preferred);
  EXPECT_LE(+sizes.Preferred, +sizes.MaxBufSize);
  if (bufferSize == 0) bufferSize = sizes.Preferred;
  const std::int32_t length = result.info.ImageLength;
  const int bits = result.info.BitsPerPixel;
  const std::int32_t width = result.info.ImageWidth;
  DecodedDib page;
  page.width = width;
  page.bitCount = static_cast<std::uint16_t>(bits);
  // Strips carry no colour table, so one is made up: 0 is black and 1 white, and 8-bit levels get
  // a grey ramp in which 128 maps to 0x808080.
  if (bits == 1) page.table = {0x000000, 0xFFFFFF};
  if (bits == 8) {
    for (std::uint32_t i = 0; i < 256; ++i) page.table.push_back(i * 0x010101u);
  }
  std::vector<std::uint8_t> buffer(bufferSize);
  std::uint32_t rows = 0;
  // The bound ends the loop for a source that keeps returning strips and never reports the page
  // done.
  for (int guard = 0; guard < 1'000'000; ++guard) {
    TDCImageMemXfer strip{};
    strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    strip.Memory.Length = bufferSize;
    strip.Memory.TheMem = buffer.data();
    result.rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
    // TWRC_XFERDONE still brings the last strip, so it passes on to the copying below; any other
    // code besides success brings no data.
    if (result.rc != TWRC_SUCCESS && result.rc != TWRC_XFERDONE) break;
    ++result.strips;
    // The record is packed: its fields are read by value before gtest binds them.
    struct {
      TW_UINT32 Compression, BytesPerRow, Columns, Rows, XOffset, YOffset, BytesWritten;
    } const s{strip.Compression, strip.BytesPerRow, strip.Columns, strip.Rows, strip.XOffset, strip.YOffset, strip.BytesWritten};
    EXPECT_EQ(s.Compression, TWCP_NONE);
    EXPECT_LE(s.BytesWritten, bufferSize);
    // The offset must equal the rows received so far: after two strips of 10 rows the next one
    // starts at 20.
    EXPECT_EQ(s.YOffset, rows) << "strips come in order";
    EXPECT_EQ(s.XOffset, 0u);
    EXPECT_EQ(static_cast<std::int32_t>(s.Columns), width);
    EXPECT_GE(s.BytesWritten, s.Rows * s.BytesPerRow);
    // A negative length means the height is unknown, and then there is no bound to hold the rows
    // against.
    if (length >= 0) {
      EXPECT_LE(s.YOffset + s.Rows, static_cast<TW_UINT32>(length));
    }
    // The expectations above only record a failure and go on. These conditions must stop the loop,
    // or the copying would read past the buffer. A row of 157 pixels at 24 bits needs at least 471
    // bytes.
    if (s.BytesWritten > bufferSize || s.BytesWritten < s.Rows * s.BytesPerRow ||
        s.BytesPerRow < (static_cast<std::uint64_t>(width) * bits + 7) / 8) {
      ADD_FAILURE() << "a strip that does not fit";
      break;
    }
    for (TW_UINT32 r = 0; r < s.Rows; ++r) {
      // Rows are BytesPerRow apart, which may be more than the pixels fill, so padding is stepped
      // over.
      const std::uint8_t* row = buffer.data() + static_cast<std::size_t>(r) * s.BytesPerRow;
      for (std::int32_t x = 0; x < width; ++x) {
        const auto i = static_cast<std::size_t>(x);
        if (bits == 24) {
          // Memory transfers bring red first, unlike the blue-first rows of a DIB.
          page.values.push_back((std::uint32_t{row[i * 3]} << 16) | (std::uint32_t{row[i * 3 + 1]} << 8) | row[i * 3 + 2]);
        } else if (bits == 8) {
          page.values.push_back(row[i]);
        } else {
          page.values.push_back((row[i / 8] >> (7 - i % 8)) & 1u);
        }
      }
    }
    rows += s.Rows;
    if (result.rc == TWRC_XFERDONE) break;
  }
  if (result.rc == TWRC_FAILURE) result.condition = Condition();
  // The height is the number of rows that came, not the announced one, which may be -1.
  page.height = static_cast<std::int32_t>(rows);
  if (result.rc == TWRC_XFERDONE) result.dib = page;
  TDCPendingXfers pending{};
  if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS) result.pending = pending.Count;
  return result;
}

// Takes pages until none is pending, at least one in any case, then disables the source. The limit
// ends a batch whose pending count never reaches 0.
std::vector<TransferResult> SaneSourceTest::TransferAll(int limit) {
  std::vector<TransferResult> results;
  do {
    results.push_back(TransferOne());
  } while (results.back().pending != 0 && static_cast<int>(results.size()) < limit);
  Disable();
  return results;
}

}  // namespace Pictavo::Test
