// pictavo-scan through the real manager and the SANE module, as a user runs it.
#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/sane/sane_fixture.h"

namespace Pictavo::Test {
namespace {

using ::testing::HasSubstr;

struct ProgramResult {
  int exitCode;
  std::string output;  // standard output; standard error is in the configuration directory
};

// Runs pictavo-scan with the fixture's environment (SANE_CONFIG_DIR, no terminal).
ProgramResult RunScan(const std::string& args) {
  const auto errors = SaneSourceTest::ConfigDir() / "pictavo-scan.err";
  const std::string command =
      "timeout 60 " + std::string(PICTAVO_SCAN_PROGRAM) + " " + args + " 2> '" + errors.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::string output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::optional<DecodedDib> ReadBmp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr std::size_t kFileHeader = 14;
  if (bytes.size() <= kFileHeader) return std::nullopt;
  return DecodeDib(std::span(reinterpret_cast<const std::byte*>(bytes.data()) + kFileHeader, bytes.size() - kFileHeader));
}

TEST_F(SaneSourceTest, ScanProgramListsTheSaneDevices) {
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
  const auto page = ReadBmp(ConfigDir() / "page-1.bmp");
  ASSERT_TRUE(page.has_value()) << run.output;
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

INSTANTIATE_TEST_SUITE_P(PixelTypes, SaneScanProgramTest,
                         ::testing::Values(ProgramCase{"gray", "gray", {}}, ProgramCase{"rgb", "rgb", {{"mode", "Color"}}},
                                           ProgramCase{"bw", "bw", {{"depth", "1"}}},
                                           // A page of unknown height streams too.
                                           ProgramCase{"HandScanner", "gray", {{"hand-scanner", "true"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Pictavo::Test
