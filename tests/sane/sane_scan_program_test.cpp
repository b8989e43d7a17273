// pictavo-scan through the real manager and the SANE module, as a user runs it.
#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/sane/sane_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::HasSubstr;

// An exit code of -1 means that the program could not be started or that the shell did not exit
// normally.
struct ProgramResult {
  int exitCode;
  std::string output;  // standard output; standard error is in the configuration directory
};

// Runs pictavo-scan with the fixture's environment (SANE_CONFIG_DIR, no terminal).
// Bounded in time, and a run the bound ends is tried again, three times in all: the test
// backend cancels its reader thread asynchronously at the end of a page, and now and then the
// thread dies holding a malloc arena's or the dynamic loader's lock, so the next page's reader
// (or sane_exit) waits for ever (source fault SB-7). Three bounded tries stay inside the test's
// own time limit; a program that fails, or hangs every time, still fails the test.
ProgramResult RunScan(const std::string& args) {
  constexpr int kTimedOut = 124;  // timeout(1)'s exit status when it ended the program
  const auto errors = SaneSourceTest::ConfigDir() / "pictavo-scan.err";
  const std::string command =
      "timeout 25 " + std::string(PICTAVO_SCAN_PROGRAM) + " " + args + " 2> '" + errors.string() + "'";
  ProgramResult result{kTimedOut, ""};
  for (int attempt = 0; attempt < 3 && result.exitCode == kTimedOut; ++attempt) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, got);
    const int status = pclose(pipe);
    result = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }
  return result;
}

std::optional<DecodedDib> ReadBmp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr std::size_t kFileHeader = 14;
  // A BMP file is a 14-byte file header followed by a DIB, so the decoder gets what comes after
  // it. A missing file reads as empty and ends here.
  if (bytes.size() <= kFileHeader) return std::nullopt;
  return DecodeDib(std::span(reinterpret_cast<const std::byte*>(bytes.data()) + kFileHeader, bytes.size() - kFileHeader));
}

TEST_F(SaneSourceTest, ScanProgramListsTheSaneDevices) {
  // The two devices expected below come from number_of_devices in the default configuration.
  const ProgramResult run = RunScan("--list");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // One line a source, the default one marked: the devices of SANE after the built-in one.
  EXPECT_THAT(run.output, ::testing::MatchesRegex("[* ] Pictavo Virtual Scanner\n  test:0\n  test:1\n"));
}

struct ProgramCase {
  const char* name;
  const char* pixelType;
  std::map<std::string, std::string> conf;
};

class SaneScanProgramTest : public SaneSourceTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(SaneScanProgramTest, ScanProgramWritesThePixelsScanimageScans) {
  Configure(GetParam().conf);
  const auto out = ConfigDir() / "page-%d.bmp";
  const ProgramResult run =
      RunScan(std::string("--source test:0 --pixel-type ") + GetParam().pixelType + " --raw --out '" + out.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The %d in the output name is replaced by the page number, and the first page is 1.
  const auto page = ReadBmp(ConfigDir() / "page-1.bmp");
  ASSERT_TRUE(page.has_value()) << run.output;
  // No arguments are needed, as scanimage takes mode and depth from the same test.conf.
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  EXPECT_TRUE(SamePixels(*page, *reference));
}

// The default road: memory transfers, each strip written into the file as it comes.
TEST_P(SaneScanProgramTest, ScanProgramStreamsStripsIntoTheFile) {
  Configure(GetParam().conf);
  const auto out = ConfigDir() / "streamed-%d.bmp";
  const ProgramResult run = RunScan(std::string("--source test:0 --pixel-type ") + GetParam().pixelType + " --progress --out '" +
                                    out.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::ifstream errors(ConfigDir() / "pictavo-scan.err");
  const std::string progress((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
  EXPECT_THAT(progress, HasSubstr("Progress: 100.0%")) << "memory transfers report their strips";
  const auto page = ReadBmp(ConfigDir() / "streamed-1.bmp");
  ASSERT_TRUE(page.has_value()) << run.output;
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  EXPECT_TRUE(SamePixels(*page, *reference));
}

// --transfer file: the source writes each page's file itself, the very bytes of the native
// page pictavo-scan writes as received (--raw); and a TIFF libtiff reads.
TEST_P(SaneScanProgramTest, ScanProgramLetsTheSourceWriteTheFile) {
  Configure(GetParam().conf);
  const std::string common = std::string("--source test:0 --pixel-type ") + GetParam().pixelType;
  const ProgramResult native = RunScan(common + " --transfer native --raw --out '" + (ConfigDir() / "native-%d.bmp").string() + "'");
  ASSERT_EQ(native.exitCode, 0);
  for (const char* ext : {"bmp", "tif"}) {
    SCOPED_TRACE(ext);
    const std::string name = std::string("file-%d.") + ext;
    const ProgramResult run = RunScan(common + " --transfer file --out '" + (ConfigDir() / name).string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream errors(ConfigDir() / "pictavo-scan.err");
    const std::string messages((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    // The file transfer's own line: no page came for pictavo-scan to write.
    EXPECT_THAT(messages, HasSubstr("page 1 -> " + (ConfigDir() / (std::string("file-1.") + ext)).string())) << messages;
    EXPECT_THAT(messages, ::testing::Not(HasSubstr("refused"))) << messages;
  }
  const auto bytes = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_FALSE(bytes(ConfigDir() / "native-1.bmp").empty());
  EXPECT_EQ(bytes(ConfigDir() / "file-1.bmp"), bytes(ConfigDir() / "native-1.bmp"));
  const std::vector<char> tiff = bytes(ConfigDir() / "file-1.tif");
  ASSERT_GT(tiff.size(), 8u);
  EXPECT_EQ(std::string(tiff.data(), 4), std::string("II*\0", 4));
  for (const char* left : {"file-1.bmp.part", "file-1.tif.part", "file-1.bmp.part.part", "file-1.tif.part.part"}) {
    EXPECT_FALSE(std::filesystem::exists(ConfigDir() / left)) << left;
  }
}

// A hand scanner's page of unknown height streams to standard output and into one TIFF of
// every page as into a file of its own (its rows spooled until its height is known).
TEST_F(SaneSourceTest, ScanProgramStreamsAPageOfUnknownHeightAnywhere) {
  Configure({{"hand-scanner", "true"}, {"mode", "Color"}});
  const std::string common = "--source test:0 --pixel-type rgb ";
  ASSERT_EQ(RunScan(common + "--transfer native --out '" + (ConfigDir() / "native.png").string() + "'").exitCode, 0);
  ASSERT_EQ(RunScan(common + "--transfer native --out '" + (ConfigDir() / "native.tif").string() + "'").exitCode, 0);
  const ProgramResult out = RunScan(common + "--out - --format png");
  ASSERT_EQ(out.exitCode, 0);
  ASSERT_EQ(RunScan(common + "--out '" + (ConfigDir() / "memory.tif").string() + "'").exitCode, 0);
  const auto bytes = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_FALSE(out.output.empty());
  EXPECT_EQ(out.output, bytes(ConfigDir() / "native.png"));
  EXPECT_EQ(bytes(ConfigDir() / "memory.tif"), bytes(ConfigDir() / "native.tif"));
  EXPECT_FALSE(std::filesystem::exists(ConfigDir() / "memory.tif.rows.part"));
}

// A .pnm file is what scanimage writes with --format=pnm, pixel for pixel, in the same format
// (PBM for lineart, PGM for grey, PPM for colour).
TEST_P(SaneScanProgramTest, ScanProgramWritesThePnmScanimageWrites) {
  Configure(GetParam().conf);
  const auto out = ConfigDir() / "netpbm-%d.pnm";
  const ProgramResult run = RunScan(std::string("--source test:0 --pixel-type ") + GetParam().pixelType + " --out '" + out.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto page = ReadPnm(ConfigDir() / "netpbm-1.pnm");
  ASSERT_TRUE(page.has_value()) << run.output;
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ(page->channels, reference->channels);
  EXPECT_EQ(page->lineart, reference->lineart);
  ASSERT_EQ(page->width, reference->width);
  ASSERT_EQ(page->height, reference->height);
  EXPECT_TRUE(page->pixels == reference->pixels) << "the pixels differ from scanimage's";
}

// --feeder scans the backend's document feeder until it is empty: its ten sheets, each the page
// scanimage scans from the glass.
TEST_P(SaneScanProgramTest, ScanProgramScansTheWholeFeeder) {
  Configure(GetParam().conf);
  const auto out = ConfigDir() / "sheet-%d.pnm";
  const ProgramResult run = RunScan(std::string("--source test:0 --feeder --pixel-type ") + GetParam().pixelType + " --out '" + out.string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  for (int sheet = 1; sheet <= 10; ++sheet) {
    SCOPED_TRACE(sheet);
    const auto page = ReadPnm(ConfigDir() / ("sheet-" + std::to_string(sheet) + ".pnm"));
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->width, reference->width);
    ASSERT_EQ(page->height, reference->height);
    EXPECT_TRUE(page->pixels == reference->pixels) << "the pixels differ from scanimage's";
  }
  EXPECT_FALSE(std::filesystem::exists(ConfigDir() / "sheet-11.pnm")) << "the feeder holds ten sheets";
}

INSTANTIATE_TEST_SUITE_P(PixelTypes, SaneScanProgramTest,
                         ::testing::Values(ProgramCase{"gray", "gray", {}}, ProgramCase{"rgb", "rgb", {{"mode", "Color"}}},
                                           ProgramCase{"bw", "bw", {{"depth", "1"}}},
                                           // A page of unknown height streams too.
                                           ProgramCase{"HandScanner", "gray", {{"hand-scanner", "true"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Pictavo::Test
