// pictavo-scan as a user runs it: its exit codes and messages, and its image files decoded
// back (PNG with libpng, TIFF with libtiff, BMP byte by byte) and compared with the pages that
// the component receives in this process for the same settings.
#include "tests/e2e/scan_program.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "tests/e2e/e2e_environment.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/named_cases.h"

namespace Pictavo::Test::EndToEnd {
namespace {

using Pictavo::Test::EndToEnd::PrintTo;

using namespace Pictavo;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ScanProgramTest : public E2eTest {
 protected:
  ProgramRun Scan(const std::vector<std::string>& args) { return RunScan(args, work); }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::vector<std::string> Plus(std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
  }

  std::filesystem::path work = NewScratchDirectory("scan");
};

TEST_F(ScanProgramTest, ListsTheInstalledSources) {
  const ProgramRun run = Scan({"--list"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "* Pictavo Virtual Scanner\n") << "the default source is marked";
}

TEST_F(ScanProgramTest, SelectsWithoutATerminal) {
  const ProgramRun run = Scan({"--select"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(Files(), IsEmpty());
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> told;  // what the message names: the option and what it accepts
};

class UsageTest : public ScanProgramTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, IsRefusedWithExitCodeTwoAndNamesTheOption) {
  const ProgramRun run = Scan(GetParam().args);
  EXPECT_EQ(run.exitCode, 2);
  for (const std::string& part : GetParam().told) EXPECT_THAT(run.err, HasSubstr(part));
  EXPECT_THAT(Files(), IsEmpty()) << "nothing is scanned";
}

INSTANTIATE_TEST_SUITE_P(
    E2e, UsageTest,
    ::testing::Values(
        UsageCase{"PixelType", {"--pixel-type", "sepia"}, {"--pixel-type", "'sepia'", "bw, gray, rgb, palette"}},
        UsageCase{"Orientation",
                  {"--orientation=sideways"},
                  {"--orientation", "rot0, rot90, rot180, rot270, portrait, landscape"}},
        UsageCase{"BitDepth", {"--bit-depth", "16"}, {"--bit-depth", "1, 2, 3", "15"}},
        UsageCase{"Flavor", {"--flavor", "strawberry"}, {"--flavor", "chocolate, vanilla"}},
        UsageCase{"Resolution", {"--xres", "0"}, {"--xres", "1 to 32767"}},
        UsageCase{"Count", {"--count", "0"}, {"--count", "1 to 32767, or -1"}},
        UsageCase{"OutputFormat", {"--out", "page.gif"}, {"--out", ".png, .bmp, .tif", ".jpg", ".pdf"}},
        UsageCase{"FormatName", {"--format", "gif", "--out", "-"}, {"--format", "pdf or pnm"}},
        UsageCase{"JpegQuality", {"--jpeg-quality", "101", "--out", "page.jpg"}, {"--jpeg-quality", "1 to 100"}},
        UsageCase{"OnePageJpegForSeveral", {"--count", "2", "--out", "page.jpg"}, {"--out", "%d"}},
        UsageCase{"OnePageFileForSeveral", {"--count", "2", "--out", "page.png"}, {"--out", "%d"}},
        UsageCase{"MissingValue", {"--units"}, {"--units needs a value"}},
        UsageCase{"UnknownOption", {"--colour"}, {"unknown option '--colour'"}},
        UsageCase{"MissingFormFile", {"--form", "none.dfm"}, {"none.dfm"}},
        UsageCase{"PatternDirective", {"--out", "page-%s.png"}, {"--out", "%d", "%%"}},
        UsageCase{"OneFileUnderUiWithoutCount", {"--ui", "--out", "page.png"}, {"--out", "--count 1"}},
        UsageCase{"StandardOutputForSeveral", {"--count", "2", "--out", "-"}, {"--out", "one page"}},
        UsageCase{"ShortOptionWithoutValue", {"-o"}, {"--out needs a value"}},
        UsageCase{"UnknownShortOption", {"-x"}, {"unknown option '-x'"}},
        UsageCase{"FlagWithValue", {"--list=yes"}, {"--list takes no value"}},
        UsageCase{"ArgumentAfterTheOptions", {"--xres", "50", "--", "page.png"}, {"unexpected argument 'page.png'"}},
        UsageCase{"TwoRoads", {"--raw", "--through-picture"}, {"--raw", "--through-picture"}}),
    kCaseName);

// Settings whose pages show in every file format, with the PNG each road writes.
struct FileCase {
  const char* name;
  ScanSettings settings;
  int rawColorType;  // the default road (--raw): the DIB's own format
  int rawBitDepth;
  int pictureColorType;  // --through-picture: what the device bitmap holds
  int pictureBitDepth;
};

const FileCase kFileCases[] = {
    {"Colour", Changed([](ScanSettings& s) { s.count = 2, s.yres = 60; }), kPngRgb, 8, kPngRgb, 8},
    {"BlackAndWhiteTurned", Changed([](ScanSettings& s) { s.pixelType = ptBW, s.orientation = orRot90; }), kPngGrey, 1,
     kPngGrey, 1},
    {"Grey16Vanilla", Changed([](ScanSettings& s) { s.pixelType = ptGray, s.bitDepth = bd4, s.flavor = pfVanilla; }),
     kPngGrey, 4, kPngRgb, 8},
    {"Palette16", Changed([](ScanSettings& s) { s.pixelType = ptPalette, s.bitDepth = bd4; }), kPngPalette, 4, kPngRgb,
     8},
    {"Palette256HalfTurn",
     Changed([](ScanSettings& s) { s.pixelType = ptPalette, s.bitDepth = bd8, s.orientation = orRot180; }), kPngPalette,
     8, kPngRgb, 8},
    {"Transmissive", Changed([](ScanSettings& s) { s.lightPath = lpTransmissive; }), kPngRgb, 8, kPngRgb, 8},
};

class PngFileTest : public ScanProgramTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(PngFileTest, EachRoadWritesThePagesTheScannerDelivers) {
  const FileCase& c = GetParam();
  const std::vector<Dib> expected = AcquireRaw(c.settings);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.settings.count));

  const ProgramRun picture = Scan(Plus(ScanArguments(c.settings), {"--through-picture", "--out", "picture-%d.png"}));
  ASSERT_EQ(picture.exitCode, 0) << picture.err;
  const ProgramRun raw = Scan(Plus(ScanArguments(c.settings), {"--out", "raw-%d.png"}));
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  const ProgramRun rawByName = Scan(Plus(ScanArguments(c.settings), {"--raw", "--out", "named-%d.png"}));
  ASSERT_EQ(rawByName.exitCode, 0) << rawByName.err;

  for (std::size_t page = 0; page < expected.size(); ++page) {
    const std::string number = std::to_string(page + 1);
    const std::optional<PngFile> fromPicture = ReadPng(work / ("picture-" + number + ".png"));
    const std::optional<PngFile> fromRaw = ReadPng(work / ("raw-" + number + ".png"));
    ASSERT_TRUE(fromPicture && fromRaw) << "page " << number << " was not written as a readable PNG";
    EXPECT_TRUE(SamePicture(expected[page].picture, fromPicture->picture)) << "page " << number;
    EXPECT_TRUE(SamePicture(expected[page].picture, fromRaw->picture)) << "page " << number << ", raw";
    EXPECT_EQ(fromPicture->colorType, c.pictureColorType);
    EXPECT_EQ(fromPicture->bitDepth, c.pictureBitDepth);
    EXPECT_EQ(fromRaw->colorType, c.rawColorType);
    EXPECT_EQ(fromRaw->bitDepth, c.rawBitDepth);
    EXPECT_EQ(ReadFileBytes(work / ("named-" + number + ".png")), ReadFileBytes(work / ("raw-" + number + ".png")))
        << "--raw names the default road";
  }
  EXPECT_EQ(Files().size(), 3 * expected.size()) << "one file a page and run, nothing else";
}

INSTANTIATE_TEST_SUITE_P(E2e, PngFileTest, ::testing::ValuesIn(kFileCases), kCaseName);

// A .tif name without %d takes every page: one directory each, the DIB's own format on the
// default road, RGB from the picture.
struct TiffCase {
  const char* name;
  ScanSettings settings;
  bool raw;
  int bitsPerSample;
  int samplesPerPixel;
  int photometric;
};

class TiffFileTest : public ScanProgramTest, public ::testing::WithParamInterface<TiffCase> {};

TEST_P(TiffFileTest, HoldsEveryPageInOrder) {
  const TiffCase& c = GetParam();
  const std::vector<Dib> expected = AcquireRaw(c.settings);
  std::vector<std::string> args = Plus(ScanArguments(c.settings), {"--out", "pages.tif"});
  if (!c.raw) args.push_back("--through-picture");
  const ProgramRun run = Scan(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(Files(), ElementsAre("pages.tif"));

  const std::vector<TiffPage> pages = ReadTiff(work / "pages.tif");
  ASSERT_EQ(pages.size(), expected.size());
  for (std::size_t page = 0; page < pages.size(); ++page) {
    EXPECT_TRUE(SamePicture(expected[page].picture, pages[page].picture)) << "page " << page + 1;
    EXPECT_EQ(pages[page].bitsPerSample, c.bitsPerSample);
    EXPECT_EQ(pages[page].samplesPerPixel, c.samplesPerPixel);
    EXPECT_EQ(pages[page].photometric, c.photometric);
  }
}

INSTANTIATE_TEST_SUITE_P(
    E2e, TiffFileTest,
    ::testing::Values(
        TiffCase{"WholeFeederInGrey", Changed([](ScanSettings& s) { s.count = -1, s.pixelType = ptGray; }), true, 8, 1,
                 kTiffMinIsBlack},
        TiffCase{"Palette16", Changed([](ScanSettings& s) { s.count = 3, s.pixelType = ptPalette, s.bitDepth = bd4; }),
                 true, 4, 1, kTiffPalette},
        TiffCase{"BlackAndWhiteVanilla",
                 Changed([](ScanSettings& s) { s.count = 2, s.pixelType = ptBW, s.flavor = pfVanilla; }), true, 1, 1,
                 kTiffMinIsBlack},
        TiffCase{"ColourFromThePicture", Changed([](ScanSettings& s) { s.count = 2, s.orientation = orRot270; }), false,
                 8, 3, kTiffRgb}),
    kCaseName);

// TIFF pages are compressed without loss by default, Group 4 for black and white; asked to,
// they are stored as they are. The pages are the same either way.
TEST_F(ScanProgramTest, TiffPagesAreCompressedUnlessAskedNotTo) {
  struct Run {
    ScanSettings settings;
    std::vector<std::string> extra;
    std::uint16_t compression;
  };
  const ScanSettings blackAndWhite = Changed([](ScanSettings& s) { s.pixelType = ptBW; });
  const ScanSettings grey = Changed([](ScanSettings& s) { s.pixelType = ptGray; });
  for (const Run& r : {Run{blackAndWhite, {}, COMPRESSION_CCITTFAX4}, Run{grey, {}, COMPRESSION_ADOBE_DEFLATE},
                       Run{grey, {"--uncompressed"}, COMPRESSION_NONE}}) {
    SCOPED_TRACE(r.compression);
    const std::vector<Dib> expected = AcquireRaw(r.settings);
    ASSERT_EQ(expected.size(), 1u);
    std::vector<std::string> args = Plus(ScanArguments(r.settings), {"--out", "page.tif"});
    args.insert(args.end(), r.extra.begin(), r.extra.end());
    const ProgramRun run = Scan(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<TiffPage> pages = ReadTiff(work / "page.tif");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(SamePicture(expected[0].picture, pages[0].picture));
    TIFF* tiff = TIFFOpen((work / "page.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    std::uint16_t compression = 0;
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression));
    EXPECT_EQ(compression, r.compression);
    TIFFClose(tiff);
    std::filesystem::remove(work / "page.tif");
  }
}

// --raw with .bmp: a bitmap file header, then the DIB exactly as the transfer delivered it.
TEST_F(ScanProgramTest, RawBitmapFilesHoldTheDibByteForByte) {
  for (const ScanSettings& settings : {kFileCases[2].settings, kFileCases[0].settings}) {
    const std::vector<Dib> expected = AcquireRaw(settings);
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const ProgramRun run = Scan(Plus(ScanArguments(settings), {"--raw", "--out", "page-%d.bmp"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(Files().size(), expected.size());
    for (std::size_t page = 0; page < expected.size(); ++page) {
      const std::optional<std::vector<std::byte>> file =
          ReadFileBytes(work / ("page-" + std::to_string(page + 1) + ".bmp"));
      ASSERT_TRUE(file.has_value());
      ASSERT_GE(file->size(), 14u);
      const std::vector<std::byte> dib(file->begin() + 14, file->end());
      EXPECT_TRUE(dib == expected[page].bytes) << "page " << page + 1 << " differs from the DIB delivered";
      std::uint32_t fileSize = 0, bitsOffset = 0;
      std::memcpy(&fileSize, file->data() + 2, 4);
      std::memcpy(&bitsOffset, file->data() + 10, 4);
      EXPECT_EQ(std::to_integer<char>((*file)[0]), 'B');
      EXPECT_EQ(std::to_integer<char>((*file)[1]), 'M');
      EXPECT_EQ(fileSize, file->size());
      EXPECT_EQ(bitsOffset, 14 + 40 + 4 * expected[page].table.size());
    }
  }
}

// The settings saved with --save-form come back with --form, and options given with it win.
TEST_F(ScanProgramTest, SavedFormsGiveBackTheirSettings) {
  const ProgramRun save = Scan({"--save-form", "settings.dfm", "--xres", "60", "--yres", "80", "--pixel-type", "gray",
                                "--bit-depth", "4", "--orientation", "rot90", "--flavor", "vanilla", "--count", "2"});
  ASSERT_EQ(save.exitCode, 0) << save.err;
  EXPECT_THAT(Files(), ElementsAre("settings.dfm")) << "saving scans nothing";
  std::ifstream in(work / "settings.dfm");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* line : {"XRes = 60", "YRes = 80", "PixelType = ptGray", "BitDepth = bd4", "orientation = orRot90",
                           "PixelFlavor = pfVanilla", "XFerCount = 2"}) {
    EXPECT_THAT(text, HasSubstr(line));
  }

  ScanSettings settings;
  settings.xres = 60;
  settings.yres = 80;
  settings.pixelType = ptGray;
  settings.bitDepth = bd4;
  settings.orientation = orRot90;
  settings.flavor = pfVanilla;
  settings.count = 2;
  const std::vector<Dib> expected = AcquireRaw(settings);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_THAT(boxes.Texts(), ElementsAre("pixel flavor 1 OK!")) << "every setting was taken as it was";
  const ProgramRun load = Scan({"--form", "settings.dfm", "--raw", "--out", "form-%d.png"});
  ASSERT_EQ(load.exitCode, 0) << load.err;
  for (std::size_t page = 0; page < expected.size(); ++page) {
    const std::optional<PngFile> png = ReadPng(work / ("form-" + std::to_string(page + 1) + ".png"));
    ASSERT_TRUE(png.has_value());
    EXPECT_TRUE(SamePicture(expected[page].picture, png->picture)) << "page " << page + 1;
  }

  const ProgramRun overridden = Scan({"--form", "settings.dfm", "--xres", "50", "--count", "1", "--out", "one.png"});
  ASSERT_EQ(overridden.exitCode, 0) << overridden.err;
  const std::optional<PngFile> one = ReadPng(work / "one.png");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->picture.width, 935) << "a quarter turn: 11.69 inches at 80 dpi, from the form";
  EXPECT_EQ(one->picture.height, 425) << "8.5 inches at 50 dpi, from the command line";
}

// While it lives, this process and the programs it starts may write files of `bytes` at most:
// a write past that fails (EFBIG) as on a full disk, instead of ending the program (SIGXFSZ).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : FIgnored(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &FBefore);
    rlimit limit = FBefore;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FBefore);
    std::signal(SIGXFSZ, FIgnored);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*FIgnored)(int);
  rlimit FBefore{};
};

// A form file that cannot be written whole leaves the older file of that name as it was, and
// nothing beside it.
TEST_F(ScanProgramTest, AFormFileThatCannotBeWrittenWholeLeavesTheOlderOne) {
  const std::string older = "object Pictavo1: TPictavo\n  XRes = 60\nend\n";
  std::ofstream(work / "settings.dfm") << older;
  ProgramRun save;
  {
    const FileSizeLimit limit(96);  // the message fits, the form text does not
    save = Scan({"--save-form", "settings.dfm", "--xres", "300", "--yres", "300", "--pixel-type", "gray"});
  }
  EXPECT_EQ(save.exitCode, 3) << save.err;
  EXPECT_THAT(save.err, HasSubstr("cannot write the form file settings.dfm"));
  EXPECT_THAT(Files(), ElementsAre("settings.dfm"));
  std::ifstream in(work / "settings.dfm");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, older);
}

// A form file may name the component otherwise, or rename it inside: its settings still fill
// the program's own scanner, which keeps its name for the next --save-form.
TEST_F(ScanProgramTest, AFormThatRenamesTheComponentStillFillsTheScanner) {
  {
    std::ofstream form(work / "renamed.dfm");
    form << "object Elsewhere: TPictavo\n  Name = 'Renamed'\n  XRes = 60\n  YRes = 80\n  XFerCount = 1\nend\n";
  }
  const ProgramRun scan = Scan({"--form", "renamed.dfm", "--out", "renamed.png"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const std::optional<PngFile> page = ReadPng(work / "renamed.png");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->picture.width, 510) << "8.5 inches at 60 dpi, from the form";
  EXPECT_EQ(page->picture.height, 935) << "11.69 inches at 80 dpi, from the form";

  const ProgramRun save = Scan({"--form", "renamed.dfm", "--save-form", "again.dfm"});
  ASSERT_EQ(save.exitCode, 0) << save.err;
  std::ifstream in(work / "again.dfm");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("object Pictavo1: TPictavo"));
  EXPECT_THAT(text, HasSubstr("XRes = 60"));
  EXPECT_THAT(text, Not(HasSubstr("Renamed")));
}

// The number of pages asked for, each in a file of its own; a feeder that runs dry before the
// count is reached ends with its own exit code, 4, and says so, though every page that came is
// written.
struct PageFiles {
  const char* name;
  const char* count;
  int files;
  int exitCode;
};

class PageFilesTest : public ScanProgramTest, public ::testing::WithParamInterface<PageFiles> {};

TEST_P(PageFilesTest, WritesOneFileAPage) {
  const PageFiles& c = GetParam();
  const ProgramRun run = Scan({"--xres", "50", "--yres", "50", "--count", c.count});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  if (c.exitCode == 4) {
    EXPECT_THAT(run.err, HasSubstr("the feeder ran out after " + std::to_string(c.files) + " of " + c.count + " pages"));
  }
  std::vector<std::string> expected;
  for (int page = 1; page <= c.files; ++page) expected.push_back("scan-" + std::to_string(page) + ".png");
  std::sort(expected.begin(), expected.end());
  EXPECT_THAT(Files(), ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(E2e, PageFilesTest,
                         ::testing::Values(PageFiles{"One", "1", 1, 0}, PageFiles{"Three", "3", 3, 0},
                                           PageFiles{"WholeFeeder", "-1", 5, 0},
                                           PageFiles{"MoreThanTheFeeder", "7", 5, 4}),
                         kCaseName);

TEST_F(ScanProgramTest, AnOutputThatCannotBeWrittenFailsWithExitCodeThree) {
  const ProgramRun run = Scan({"--xres", "50", "--out", "missing/page-%d.png"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_THAT(run.err, HasSubstr("missing/page-1.png"));
}

// A resolution below the virtual scanner's least (50): the run names the option, the value
// asked and the value used; with --strict it is an error of its own, before any page.
TEST_F(ScanProgramTest, ARefusedSettingIsNamedAndStrictMakesItAnError) {
  const ProgramRun run = Scan({"--xres", "40"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("the source refused --xres 40 (the source refused a value); it uses 50"));
  EXPECT_THAT(Files(), ElementsAre("scan-1.png"));
  std::filesystem::remove(work / "scan-1.png");

  const ProgramRun strict = Scan({"--xres", "40", "--strict"});
  EXPECT_EQ(strict.exitCode, 5) << strict.err;
  EXPECT_THAT(strict.err, HasSubstr("the source refused --xres 40"));
  EXPECT_THAT(Files(), IsEmpty()) << "nothing is scanned";

  const ProgramRun accepted = Scan({"--xres", "60", "--strict"});
  EXPECT_EQ(accepted.exitCode, 0) << accepted.err;
  EXPECT_THAT(accepted.err, Not(HasSubstr("refused")));
}

// Without --out, the default name takes the extension of --format.
TEST_F(ScanProgramTest, WithoutOutTheDefaultNameFollowsTheFormat) {
  for (const auto& [format, file] : {std::pair{"tiff", "scan-1.tif"}, std::pair{"bmp", "scan-1.bmp"}}) {
    SCOPED_TRACE(format);
    const ProgramRun run = Scan({"--xres", "50", "--format", format});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(work / file));
  }
  EXPECT_THAT(Files(), ElementsAre("scan-1.bmp", "scan-1.tif"));
}

// A FIFO or a directory under the output name is not replaced by the page: the run is refused
// before it scans.
TEST_F(ScanProgramTest, AnOutputNameThatIsNoRegularFileIsRefusedWithExitCodeTwo) {
  ASSERT_EQ(mkfifo((work / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_directory(work / "page-1.png");
  for (const char* out : {"fifo.png", "page-%d.png"}) {
    SCOPED_TRACE(out);
    const ProgramRun run = Scan({"--xres", "50", "--out", out});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("not a regular file"));
    EXPECT_THAT(run.err, Not(HasSubstr("page 1:"))) << "nothing was scanned";
  }
  EXPECT_TRUE(std::filesystem::is_fifo(work / "fifo.png"));
  EXPECT_TRUE(std::filesystem::is_directory(work / "page-1.png"));
  EXPECT_THAT(Files(), ElementsAre("fifo.png", "page-1.png"));
}

// The program copied without the manager library beside it: no source can be opened.
TEST_F(ScanProgramTest, WithoutTheManagerLibraryNoSourceCanBeOpened) {
  const std::filesystem::path alone = NewScratchDirectory("no-manager");
  for (const auto& entry : std::filesystem::directory_iterator(ProgramDirectory())) {
    const std::string name = entry.path().filename();
    const bool library = name.starts_with("lib") && name.ends_with(".so");
    if ((library && name != "libtwain_32.so") || name == "pictavo-scan") {
      std::filesystem::copy_file(entry.path(), alone / name);
    }
  }
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--xres", "50"}, {"--list"}}) {
    const ProgramRun run = RunProgram(alone / "pictavo-scan", args, work);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_THAT(run.err, HasSubstr("no TWAIN Data Source Manager (TWAIN_32.DLL) was found"));
  }
  EXPECT_THAT(Files(), IsEmpty());
}

// The source's own dialog on a terminal: Cancel ends the run with exit code 1 and no page;
// Scan, with the scanner's own settings (FastUI), empties the feeder; settings given on the
// command line still reach the source under --ui.
struct DialogAnswer {
  const char* name;
  const char* answer;
  int exitCode;
  std::size_t files;
  std::vector<std::string> settings = {};
};

class ScanDialogTest : public ScanProgramTest, public ::testing::WithParamInterface<DialogAnswer> {};

TEST_P(ScanDialogTest, TheAnswerDecidesTheRun) {
  const DialogAnswer& c = GetParam();
  PseudoTerminal terminal;
  if (!terminal.Opened()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(terminal.Type(c.answer));
  std::vector<std::string> args = {"--ui"};
  args.insert(args.end(), c.settings.begin(), c.settings.end());
  const ProgramRun run = RunScan(args, work, &terminal);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_THAT(terminal.Shown(), HasSubstr("Pictavo Virtual Scanner: [S]can or [C]ancel? "));
  EXPECT_EQ(Files().size(), c.files);
}

INSTANTIATE_TEST_SUITE_P(E2e, ScanDialogTest,
                         ::testing::Values(DialogAnswer{"Cancel", "c\n", 1, 0}, DialogAnswer{"Scan", "s\n", 0, 5},
                                           DialogAnswer{"ScanTwoPages", "s\n", 0, 2, {"--count", "2"}}),
                         kCaseName);

// The short options scanimage users know, --opt=value, and "--" ending the options.
TEST_F(ScanProgramTest, ShortOptionsAndTheEndOfOptions) {
  const ProgramRun run = Scan({"-d", "Pictavo Virtual Scanner", "--xres=50", "--yres", "50", "-o", "p-%d.png", "--"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(Files(), ElementsAre("p-1.png"));
  EXPECT_EQ(Scan({"-L"}).out, Scan({"--list"}).out);
  EXPECT_EQ(Scan({"-V"}).out, Scan({"--version"}).out);
  const ProgramRun help = Scan({"-h"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, Scan({"--help"}).out);
}

// --help tells what the environment changes, the unit of the resolution, and every exit code.
TEST_F(ScanProgramTest, HelpNamesTheEnvironmentUnitsAndExitCodes) {
  const ProgramRun run = Scan({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* told : {"PICTAVO_TWAIN_SOURCES", "PICTAVO_DSM_NO_TTY", "XDG_CONFIG_HOME", "source's current units",
                           "4 the feeder ran out", "%03d", "%%"}) {
    EXPECT_THAT(run.out, HasSubstr(told));
  }
}

// A name that no installed source carries is refused, naming what is installed, instead of
// scanning from the default source.
TEST_F(ScanProgramTest, AnUnknownSourceIsAnErrorThatListsTheInstalledOnes) {
  const ProgramRun run = Scan({"--source", "Flatbed 3000", "--xres", "50"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_THAT(run.err, HasSubstr("no source named 'Flatbed 3000'"));
  EXPECT_THAT(run.err, HasSubstr("\n  Pictavo Virtual Scanner\n"));
  EXPECT_THAT(Files(), IsEmpty());
  // The name is matched in any letter case, as the component opens it.
  EXPECT_EQ(Scan({"--source", "pictavo virtual SCANNER", "--xres", "50"}).exitCode, 0);
}

// A transfer the source refuses: the user learns why, once for the page, and no file is made.
TEST_F(ScanProgramTest, AFailedTransferSaysWhy) {
  // Natively: a memory transfer takes a page of any size.
  const ProgramRun run = Scan({"--xres", "32767", "--yres", "32767", "--transfer", "native"});
  EXPECT_EQ(run.exitCode, 3);
  const std::string reason = "page 1 could not be transferred: the page is too large for the memory available";
  EXPECT_THAT(run.err, HasSubstr(reason));
  EXPECT_EQ(run.err.find(reason), run.err.rfind(reason)) << "explained once:\n" << run.err;
  EXPECT_THAT(Files(), IsEmpty());
}

// Page numbers with a printf width, and a literal percent sign.
TEST_F(ScanProgramTest, PatternsTakeWidthsAndPercentSigns) {
  const ProgramRun run = Scan({"--xres", "50", "--yres", "50", "--count", "2", "--out", "100%%-%03d.png"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(Files(), ElementsAre("100%-001.png", "100%-002.png"));
}

// A page that cannot be written stops the run with the file's name, and leaves no file behind
// under that name or a temporary one; the pages before it stay whole.
TEST_F(ScanProgramTest, APageThatCannotBeWrittenStopsTheRun) {
  std::filesystem::create_directory(work / "page-2.png");  // page 2 cannot take this name
  const ProgramRun run = Scan({"--xres", "50", "--yres", "50", "--count", "4", "--out", "page-%d.png"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_THAT(run.err, HasSubstr("cannot write page-2.png"));
  EXPECT_THAT(Files(), ElementsAre("page-1.png", "page-2.png")) << "the run went on after page 2:\n" << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(work / "page-2.png"));
  EXPECT_TRUE(ReadPng(work / "page-1.png").has_value());
}

// "-o -" and "--out -": one page on standard output, the messages on standard error.
TEST_F(ScanProgramTest, StandardOutputTakesOnePage) {
  for (const char* format : {"png", "tiff", "bmp"}) {
    SCOPED_TRACE(format);
    const bool png = std::string(format) == "png";
    const ProgramRun run = Scan({"--xres", "50", "--yres", "50", png ? "-o" : "--out", "-", "--format", format});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(Files(), IsEmpty());
    EXPECT_THAT(run.err, HasSubstr("page 1"));
    const std::filesystem::path copy = NewScratchDirectory("stdout") / (std::string("page.") + format);
    std::ofstream(copy, std::ios::binary) << run.out;
    if (std::string(format) == "png") {
      const auto png = ReadPng(copy);
      ASSERT_TRUE(png.has_value());
      EXPECT_EQ(png->picture.width, 425);
    } else if (std::string(format) == "tiff") {
      EXPECT_EQ(ReadTiff(copy).size(), 1u);
    } else {
      EXPECT_EQ(run.out.substr(0, 2), "BM");
    }
  }
}

// A GUI program's form file (pictavo-designer writes one: a form holding the TPictavo) gives
// its settings to --form.
TEST_F(ScanProgramTest, FormsWrittenByTheDesignerAreAccepted) {
  const ProgramRun designer = RunProgram(ProgramDirectory() / "pictavo-designer",
                                         {"form", "TPictavo", "XRes=50", "YRes=50", "PixelType=ptGray", "--out",
                                          (work / "designed.dfm").string()},
                                         work);
  ASSERT_EQ(designer.exitCode, 0) << designer.err;
  const ProgramRun run = Scan({"--form", "designed.dfm", "--out", "page.png"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto png = ReadPng(work / "page.png");
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->picture.width, 425) << "XRes=50 of the designed form";
  const bool grey = std::all_of(png->picture.pixels.begin(), png->picture.pixels.end(), [](std::uint32_t p) {
    return (p >> 16 & 0xFF) == (p & 0xFF) && (p >> 8 & 0xFF) == (p & 0xFF);
  });
  EXPECT_TRUE(grey) << "PixelType=ptGray of the designed form";
}

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
