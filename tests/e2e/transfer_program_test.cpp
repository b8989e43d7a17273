// pictavo-scan's transfer mechanisms against the virtual scanner: memory transfers (the default,
// written as the strips come) and file transfers give the files the native transfer gives, and
// --progress reports every page up to its end.
#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

#include "tests/e2e/decoded_image.h"
#include "tests/e2e/e2e_environment.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/named_cases.h"
#include "tests/e2e/scan_program.h"

namespace Pictavo::Test::EndToEnd {
namespace {

using ::testing::HasSubstr;

class TransferProgramTest : public E2eTest {
 protected:
  ProgramRun Scan(std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return RunScan(args, work);
  }
  std::filesystem::path work = NewScratchDirectory("transfer");
};

struct MechanismCase {
  const char* name;
  ScanSettings settings;
  const char* extension;
};

const MechanismCase kMechanismCases[] = {
    {"BlackAndWhitePng", Changed([](ScanSettings& s) { s.pixelType = ptBW, s.count = 2; }), "png"},
    {"Grey4Bmp", Changed([](ScanSettings& s) { s.pixelType = ptGray, s.bitDepth = bd4, s.xres = 37; }), "bmp"},
    {"Palette8Tiff", Changed([](ScanSettings& s) { s.pixelType = ptPalette, s.bitDepth = bd8; }), "tif"},
    {"GreyPagesTiff", Changed([](ScanSettings& s) { s.pixelType = ptGray, s.count = 2; }), "tif"},
    {"RgbTurnedPng", Changed([](ScanSettings& s) { s.pixelType = ptRGB, s.orientation = orRot90, s.yres = 41; }), "png"},
    {"RgbBmp", Changed([](ScanSettings& s) { s.pixelType = ptRGB, s.count = 2; }), "bmp"},
};

class MemoryTransferFileTest : public TransferProgramTest, public ::testing::WithParamInterface<MechanismCase> {};

TEST_P(MemoryTransferFileTest, WritesTheFilesOfTheNativeTransfer) {
  const MechanismCase& c = GetParam();
  const std::string ext = c.extension;
  const std::vector<std::string> args = ScanArguments(c.settings);
  const ProgramRun native = Scan(args, {"--transfer", "native", "--out", "native-%d." + ext});
  ASSERT_EQ(native.exitCode, 0) << native.err;
  const ProgramRun memory = Scan(args, {"--out", "memory-%d." + ext});  // memory transfers are the default
  ASSERT_EQ(memory.exitCode, 0) << memory.err;
  const ProgramRun assembled = Scan(args, {"--transfer", "memory", "--raw", "--out", "assembled-%d." + ext});
  ASSERT_EQ(assembled.exitCode, 0) << assembled.err;
  for (int page = 1; page <= c.settings.count; ++page) {
    SCOPED_TRACE(page);
    const auto nativeBytes = ReadFileBytes(work / ("native-" + std::to_string(page) + "." + ext));
    ASSERT_TRUE(nativeBytes);
    EXPECT_EQ(ReadFileBytes(work / ("memory-" + std::to_string(page) + "." + ext)), nativeBytes) << "written as the strips came";
    EXPECT_EQ(ReadFileBytes(work / ("assembled-" + std::to_string(page) + "." + ext)), nativeBytes) << "the assembled DIB";
  }
  // Standard output takes the strips as they come too: the native page's bytes, once it is whole.
  const ProgramRun out = Scan(args, {"--count", "1", "--out", "-", "--format", ext});
  ASSERT_EQ(out.exitCode, 0) << out.err;
  const auto first = ReadFileBytes(work / ("native-1." + ext));
  ASSERT_TRUE(first);
  EXPECT_EQ(out.out, std::string(reinterpret_cast<const char*>(first->data()), first->size())) << "standard output";
  if (ext != "tif") return;
  // So does one TIFF of every page: each page's rows are spooled beside it, then added.
  const ProgramRun oneNative = Scan(args, {"--transfer", "native", "--out", "native.tif"});
  ASSERT_EQ(oneNative.exitCode, 0) << oneNative.err;
  const ProgramRun oneMemory = Scan(args, {"--out", "memory.tif"});
  ASSERT_EQ(oneMemory.exitCode, 0) << oneMemory.err;
  EXPECT_EQ(ReadFileBytes(work / "memory.tif"), ReadFileBytes(work / "native.tif")) << "one TIFF of every page";
  EXPECT_FALSE(std::filesystem::exists(work / "memory.tif.rows.part")) << "the spool is left behind";
}

INSTANTIATE_TEST_SUITE_P(E2e, MemoryTransferFileTest, ::testing::ValuesIn(kMechanismCases), kCaseName);

TEST_F(TransferProgramTest, ProgressLinesRiseToTheWholeOfEveryPage) {
  const ProgramRun run = Scan(ScanArguments(Changed([](ScanSettings& s) { s.count = 2; })),
                              {"--progress", "--out", "page-%d.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::istringstream lines(run.err);
  std::vector<std::vector<double>> pages(1);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("pictavo-scan: page ", 0) == 0) {
      pages.emplace_back();
      continue;
    }
    if (line.rfind("Progress: ", 0) != 0) continue;
    pages.back().push_back(std::stod(line.substr(10)));
  }
  ASSERT_EQ(pages.size(), 3u) << run.err;  // two pages, then nothing after the last
  for (std::size_t page = 0; page < 2; ++page) {
    const std::vector<double>& shown = pages[page];
    ASSERT_GE(shown.size(), 3u) << run.err;
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << run.err;
    EXPECT_DOUBLE_EQ(shown.back(), 100.0) << run.err;
  }
  EXPECT_TRUE(pages[2].empty());
}

TEST_F(TransferProgramTest, AFileTransferLetsTheSourceWriteEachPage) {
  const std::vector<std::string> args = ScanArguments(Changed([](ScanSettings& s) { s.pixelType = ptGray, s.count = 2; }));
  const ProgramRun native = Scan(args, {"--transfer", "native", "--raw", "--out", "native-%d.bmp"});
  ASSERT_EQ(native.exitCode, 0) << native.err;
  const ProgramRun file = Scan(args, {"--transfer", "file", "--out", "file-%d.bmp"});
  ASSERT_EQ(file.exitCode, 0) << file.err;
  EXPECT_THAT(file.err, HasSubstr("page 2 -> file-2.bmp"));
  for (const char* page : {"1", "2"}) {
    EXPECT_EQ(ReadFileBytes(work / (std::string("file-") + page + ".bmp")),
              ReadFileBytes(work / (std::string("native-") + page + ".bmp")))
        << page;
  }
  const ProgramRun tiff = Scan(args, {"--transfer", "file", "--count", "1", "--out", "file-%d.tif"});
  ASSERT_EQ(tiff.exitCode, 0) << tiff.err;
  const auto bytes = ReadFileBytes(work / "file-1.tif");
  ASSERT_TRUE(bytes && bytes->size() > 8);
  EXPECT_EQ(std::to_integer<char>((*bytes)[0]), 'I');
  // A format the source does not write is a usage error before any scan.
  const ProgramRun png = Scan(args, {"--transfer", "file", "--out", "file-%d.png"});
  EXPECT_EQ(png.exitCode, 2);
  EXPECT_THAT(png.err, HasSubstr("--transfer file"));
}

// A mechanism asked for on the command line that the source refuses is told on standard error;
// the page comes natively all the same.
TEST_F(TransferProgramTest, AMechanismTheSourceRefusesIsTold) {
  const ScopedEnvironment sources("PICTAVO_TWAIN_SOURCES", DSM_TEST_SOURCE_DIR);
  const ScopedEnvironment nativeOnly("PICTAVO_TEST_SOURCE_NATIVE_ONLY", "1");
  for (const char* mechanism : {"memory", "file"}) {
    SCOPED_TRACE(mechanism);
    const ProgramRun run = Scan({"-d", "Pictavo Test Source", "--transfer", mechanism}, {"--out", "page-%d.bmp"});
    EXPECT_THAT(run.err, HasSubstr(std::string("the source refused --transfer ") + mechanism +
                                   "; its pages come by native transfer"));
  }
  // pictavo-scan's own choice of memory transfers falls back silently.
  const ProgramRun quiet = Scan({"-d", "Pictavo Test Source"}, {"--out", "quiet-%d.bmp"});
  EXPECT_THAT(quiet.err, ::testing::Not(HasSubstr("refused"))) << quiet.err;
  EXPECT_THAT(quiet.err, ::testing::Not(HasSubstr("--transfer"))) << quiet.err;
}

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
