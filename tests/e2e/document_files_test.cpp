// pictavo-scan's document outputs checked by real readers: a PDF file of the batch passes
// qpdf --check, has a page for every scanned page at the scanned area's size, and each page
// rendered by poppler at the scan's resolution gives the scanned page back: exactly through
// poppler's cairo renderer (pdftocairo) where it was coded without loss, within a stated
// tolerance for JPEG, and within a wider one through its Splash renderer (pdftoppm), which
// draws every image one dot wider and higher than its bounds and so smooths it a little. JPEG
// files decode back, with their resolution, close to the page.
#include <gmock/gmock.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "tests/e2e/e2e_environment.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/named_cases.h"
#include "tests/e2e/scan_program.h"

namespace Pictavo::Test::EndToEnd {
namespace {

using Pictavo::Test::EndToEnd::PrintTo;
using namespace Pictavo;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// JPEG at quality 85 on the chart's hard edges: the mean error of a sample stays within this
// many levels of 255.
constexpr double kJpegMeanTolerance = 4.0;
// pdftoppm (Splash) scales a page's image to one dot more than it covers: on the chart's
// one-dot line pairs the mean error reaches about 8 levels, JPEG's error on top of it about 9.
// A page upside down, inverted or shifted is far beyond it.
constexpr double kSplashMeanTolerance = 12.0;

class DocumentFilesTest : public E2eTest {
 protected:
  ProgramRun Scan(std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return RunScan(args, work);
  }
  ProgramRun Tool(const char* program, const std::vector<std::string>& args) {
    return RunProgram(program, args, work);
  }

  // The pages' sizes in points, as pdfinfo reads them.
  std::vector<std::pair<double, double>> PageSizes(const std::string& pdf) {
    const ProgramRun info = Tool("/usr/bin/pdfinfo", {"-f", "1", "-l", "9999", pdf});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    std::vector<std::pair<double, double>> sizes;
    const std::regex line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    std::istringstream lines(info.out);
    for (std::string text; std::getline(lines, text);) {
      std::smatch match;
      if (std::regex_search(text, match, line)) sizes.emplace_back(std::stod(match[1]), std::stod(match[2]));
    }
    return sizes;
  }

  // Every page rendered at the resolution given, in order, by pdftocairo or pdftoppm.
  std::vector<Picture> Rendered(const char* renderer, const std::string& pdf, int dpi, std::size_t pages) {
    const ProgramRun render = Tool(renderer, {"-r", std::to_string(dpi), "-png", pdf, "rendered"});
    EXPECT_EQ(render.exitCode, 0) << renderer << ": " << render.err;
    std::vector<Picture> pictures;
    const int digits = static_cast<int>(std::to_string(pages).size());
    for (std::size_t page = 1; page <= pages; ++page) {
      std::string number = std::to_string(page);
      number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
      const std::optional<PngFile> png = ReadPng(work / ("rendered-" + number + ".png"));
      if (!png) {
        ADD_FAILURE() << "pdftoppm rendered no page " << page;
        break;
      }
      pictures.push_back(png->picture);
    }
    return pictures;
  }

  void ExpectValid(const std::string& pdf) {
    const ProgramRun check = Tool("/usr/bin/qpdf", {"--check", pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_THAT(check.out, HasSubstr("No syntax or stream encoding errors"));
  }

  std::filesystem::path work = NewScratchDirectory("documents");
};

struct PdfCase {
  const char* name;
  ScanSettings settings;
  bool jpeg;  // --jpeg-quality given: grey and colour pages are JPEG
};

class PdfFileTest : public DocumentFilesTest, public ::testing::WithParamInterface<PdfCase> {};

TEST_P(PdfFileTest, HoldsEveryPageAtItsSizeAndRendersBackAsScanned) {
  const PdfCase& c = GetParam();
  const std::vector<Dib> expected = AcquireRaw(c.settings);
  ASSERT_FALSE(expected.empty());
  std::vector<std::string> args = ScanArguments(c.settings);
  if (c.jpeg) args.insert(args.end(), {"--jpeg-quality", "85"});
  const ProgramRun run = Scan(args, {"-o", "batch.pdf"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectValid("batch.pdf");

  // The virtual scanner scans at the resolution asked for on both axes.
  const int dpi = c.settings.xres;
  const auto sizes = PageSizes("batch.pdf");
  ASSERT_EQ(sizes.size(), expected.size()) << "one PDF page a scanned page";
  for (std::size_t page = 0; page < sizes.size(); ++page) {
    EXPECT_NEAR(sizes[page].first, expected[page].picture.width * 72.0 / dpi, 0.01) << "page " << page + 1;
    EXPECT_NEAR(sizes[page].second, expected[page].picture.height * 72.0 / dpi, 0.01) << "page " << page + 1;
  }
  const std::vector<Picture> cairo = Rendered("/usr/bin/pdftocairo", "batch.pdf", dpi, expected.size());
  ASSERT_EQ(cairo.size(), expected.size());
  for (std::size_t page = 0; page < cairo.size(); ++page) {
    if (c.jpeg) {
      EXPECT_LE(MeanSampleDifference(expected[page].picture, cairo[page]), kJpegMeanTolerance) << "page " << page + 1;
    } else {
      EXPECT_TRUE(SamePicture(expected[page].picture, cairo[page])) << "page " << page + 1;
    }
  }
  const std::vector<Picture> splash = Rendered("/usr/bin/pdftoppm", "batch.pdf", dpi, expected.size());
  ASSERT_EQ(splash.size(), expected.size());
  for (std::size_t page = 0; page < splash.size(); ++page) {
    EXPECT_LE(MeanSampleDifference(expected[page].picture, splash[page]), kSplashMeanTolerance) << "page " << page + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    E2e, PdfFileTest,
    ::testing::Values(
        PdfCase{"Colour", Changed([](ScanSettings& s) { s.count = 3; }), false},
        PdfCase{"BlackAndWhiteInGroup4", Changed([](ScanSettings& s) { s.count = 2, s.pixelType = ptBW, s.xres = 100, s.yres = 100; }),
                false},
        PdfCase{"BlackAndWhiteVanilla", Changed([](ScanSettings& s) { s.pixelType = ptBW, s.flavor = pfVanilla; }),
                false},
        PdfCase{"Grey16", Changed([](ScanSettings& s) { s.pixelType = ptGray, s.bitDepth = bd4; }), false},
        PdfCase{"Palette256Turned",
                Changed([](ScanSettings& s) { s.pixelType = ptPalette, s.bitDepth = bd8, s.orientation = orRot90; }),
                false},
        PdfCase{"ColourInJpeg", Changed([](ScanSettings& s) { s.count = 2; }), true},
        PdfCase{"GreyInJpeg", Changed([](ScanSettings& s) { s.pixelType = ptGray; }), true},
        // Palette pages keep their palette, without loss, also when JPEG is asked for.
        PdfCase{"Palette16EvenWithJpeg", Changed([](ScanSettings& s) { s.pixelType = ptPalette, s.bitDepth = bd4; }),
                false}),
    kCaseName);

TEST_F(DocumentFilesTest, APdfWithAPageNumberIsOneFileAPage) {
  const ScanSettings settings = Changed([](ScanSettings& s) { s.count = 2; });
  const ProgramRun run = Scan(ScanArguments(settings), {"-o", "page-%d.pdf"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* file : {"page-1.pdf", "page-2.pdf"}) {
    ExpectValid(file);
    EXPECT_EQ(PageSizes(file).size(), 1u) << file;
  }
}

// A back shows a black band across the top right, where a front is white.
bool IsBack(const Picture& page) { return page.At(page.width - page.width / 20, page.height / 40 + 2) == kBlack; }

// The command of a document scan: the whole feeder, both sides, A4, into one PDF.
TEST_F(DocumentFilesTest, AFeederOfDuplexA4SheetsBecomesOnePdf) {
  const ProgramRun run = Scan({}, {"--feeder", "--duplex", "--paper", "a4", "--format", "pdf", "-o", "batch.pdf"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("10 pages scanned, 10 written; the feeder is empty"));
  ExpectValid("batch.pdf");
  const auto sizes = PageSizes("batch.pdf");
  ASSERT_EQ(sizes.size(), 10u) << "five sheets, both sides";
  for (const auto& [width, height] : sizes) {
    // A4, 210 x 297 mm, within the dot the page's size is rounded to at the scanner's 100 dpi.
    EXPECT_NEAR(width, 210 / 25.4 * 72, 72.0 / 100);
    EXPECT_NEAR(height, 297 / 25.4 * 72, 72.0 / 100);
  }
  const std::vector<Picture> pages = Rendered("/usr/bin/pdftocairo", "batch.pdf", 100, sizes.size());
  ASSERT_EQ(pages.size(), 10u);
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(IsBack(pages[i]), i % 2 == 1) << "page " << i + 1;
  EXPECT_NE(pages[0].pixels, pages[2].pixels) << "each sheet its own number";
}

// Sheets count as two pages with duplex; a count beyond the feeder says how far it came.
TEST_F(DocumentFilesTest, TheFeederRunningOutTellsThePagesAndSheets) {
  const ProgramRun run = Scan({"--xres", "50", "--yres", "50"}, {"--feeder", "--duplex", "--count", "13", "-o", "p.pdf"});
  EXPECT_EQ(run.exitCode, 4) << run.err;
  EXPECT_THAT(run.err, HasSubstr("the feeder ran out after 10 of 13 pages (both sides of 5 sheets)"));
  EXPECT_EQ(PageSizes("p.pdf").size(), 10u) << "the pages that came are written";
  const ProgramRun front = Scan({"--xres", "50", "--yres", "50"}, {"--feeder", "--duplex", "--count", "3", "-o", "f.pdf"});
  EXPECT_EQ(front.exitCode, 0) << front.err;
  EXPECT_EQ(PageSizes("f.pdf").size(), 3u) << "ends on the front of sheet 2";
}

TEST_F(DocumentFilesTest, BlankPagesAreLeftOutAndCounted) {
  // Brightness 1000 scans every page white.
  const std::vector<std::string> small = {"--xres", "50", "--yres", "50", "--count", "3"};
  const ProgramRun blank = Scan(small, {"--brightness", "1000", "--skip-blank", "-o", "blank-%d.png"});
  EXPECT_EQ(blank.exitCode, 0) << blank.err;
  EXPECT_THAT(blank.err, HasSubstr("3 pages scanned, 0 written, 3 blank left out"));
  EXPECT_FALSE(std::filesystem::exists(work / "blank-1.png"));
  const ProgramRun kept = Scan(small, {"--skip-blank", "-o", "kept-%d.png"});
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_THAT(kept.err, HasSubstr("3 pages scanned, 3 written, 0 blank left out"));
  EXPECT_TRUE(std::filesystem::exists(work / "kept-3.png"));
}

struct JpegCase {
  const char* name;
  ScanSettings settings;
  int components;
};

class JpegFileTest : public DocumentFilesTest, public ::testing::WithParamInterface<JpegCase> {};

TEST_P(JpegFileTest, DecodesBackWithinToleranceAndWithItsResolution) {
  const JpegCase& c = GetParam();
  const std::vector<Dib> expected = AcquireRaw(c.settings);
  ASSERT_EQ(expected.size(), 1u);
  const ProgramRun run = Scan(ScanArguments(c.settings), {"-o", "page.jpg"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::optional<JpegFile> jpeg = ReadJpeg(work / "page.jpg");
  ASSERT_TRUE(jpeg) << "page.jpg is not a readable JPEG";
  EXPECT_EQ(jpeg->components, c.components);
  EXPECT_EQ(jpeg->densityUnit, 1) << "dots per inch";
  EXPECT_EQ(jpeg->xDensity, c.settings.xres);
  EXPECT_EQ(jpeg->yDensity, c.settings.yres);
  EXPECT_LE(MeanSampleDifference(expected[0].picture, jpeg->picture), kJpegMeanTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    E2e, JpegFileTest,
    ::testing::Values(JpegCase{"Colour", Changed([](ScanSettings& s) { s.xres = 75, s.yres = 60; }), 3},
                      JpegCase{"Grey", Changed([](ScanSettings& s) { s.pixelType = ptGray; }), 1},
                      JpegCase{"Palette", Changed([](ScanSettings& s) { s.pixelType = ptPalette; }), 3}),
    kCaseName);

TEST_F(DocumentFilesTest, AHigherJpegQualityComesCloser) {
  const ScanSettings settings;
  const std::vector<Dib> expected = AcquireRaw(settings);
  ASSERT_EQ(expected.size(), 1u);
  double previous = 1e9;
  for (const char* quality : {"20", "95"}) {
    const ProgramRun run = Scan(ScanArguments(settings), {"--jpeg-quality", quality, "-o", "page.jpg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::optional<JpegFile> jpeg = ReadJpeg(work / "page.jpg");
    ASSERT_TRUE(jpeg);
    const double difference = MeanSampleDifference(expected[0].picture, jpeg->picture);
    EXPECT_LT(difference, previous) << "quality " << quality;
    previous = difference;
  }
}

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
