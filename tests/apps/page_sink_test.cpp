// pictavo-scan's output: the names a pattern gives, and files that are whole or absent.
#include "apps/pictavo-scan/page_sink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "apps/pictavo-scan/whole_file.h"
#include "tests/support/scratch_directory.h"

namespace Pictavo::Test {
namespace {

using Pictavo::Scan::HasPageNumber;
using Pictavo::Scan::PageFileName;
using Pictavo::Scan::PageSink;
using Pictavo::Scan::PatternError;

TEST(PagePatternTest, PageNumbersTakePrintfWidthsAndPercentSignsAreLiteral) {
  const struct {
    const char* pattern;
    int page;
    const char* name;
    bool numbered;
  } cases[] = {
      {"scan-%d.png", 7, "scan-7.png", true},     {"scan-%03d.png", 7, "scan-007.png", true},
      {"scan-%03d.png", 1234, "scan-1234.png", true}, {"%4d.png", 12, "  12.png", true},
      {"100%%-%d.png", 3, "100%-3.png", true},    {"100%%.tif", 3, "100%.tif", false},
      {"%%d.png", 3, "%d.png", false},            {"a%d-%d.png", 2, "a2-2.png", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_FALSE(PatternError(c.pattern).has_value());
    EXPECT_EQ(PageFileName(c.pattern, c.page), c.name);
    EXPECT_EQ(HasPageNumber(c.pattern), c.numbered);
  }
}

TEST(PagePatternTest, AnyOtherPercentIsRefused) {
  for (const char* pattern : {"scan-%s.png", "scan-%.png", "50%.png", "scan-%x.png", "%-3d.png", "%99d.png", ""}) {
    SCOPED_TRACE(pattern);
    EXPECT_TRUE(PatternError(pattern).has_value());
  }
}

class PageSinkTest : public ::testing::Test {
 protected:
  static Pictavo::Images::RasterImage Page() {
    Pictavo::Images::RasterImage image;
    image.kind = Pictavo::Images::RasterImage::Kind::Rgb;
    image.width = 2;
    image.height = 2;
    image.bitsPerSample = 8;
    image.pixels.assign(image.RowBytes() * 2, 0x80);
    return image;
  }
  ScratchDirectory dir{"page-sink"};
};

// The TIFF of every page gets its name only when it is finished: until then, and when it is
// never finished, no file of that name exists.
TEST_F(PageSinkTest, AMultiPageTiffAppearsWhenFinished) {
  const std::string file = (dir / "pages.tif").string();
  {
    PageSink sink(file, Pictavo::Images::FileFormat::Tiff);
    sink.Write(Page());
    sink.Write(Page());
    EXPECT_FALSE(std::filesystem::exists(file)) << "a TIFF still being written has its final name";
    sink.Finish();
    EXPECT_EQ(sink.Pages(), 2);
  }
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"pages.tif"});
  {
    const std::string other = (dir / "unfinished.tif").string();
    PageSink sink(other, Pictavo::Images::FileFormat::Tiff);
    sink.Write(Page());
  }
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"pages.tif"}) << "an unfinished TIFF was left behind";
}

// The PDF of every page is written when the batch is finished, under its temporary name, and
// takes its name only when whole: a PDF that cannot be written leaves nothing behind.
TEST_F(PageSinkTest, AMultiPagePdfAppearsWhenFinishedAndWhole) {
  const std::string file = (dir / "batch.pdf").string();
  {
    PageSink sink(file, Pictavo::Images::FileFormat::Pdf);
    sink.Write(Page());
    sink.Write(Page());
    EXPECT_FALSE(std::filesystem::exists(file)) << "a PDF still being written has its final name";
    sink.Finish();
    EXPECT_EQ(sink.Pages(), 2);
  }
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"batch.pdf"});
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  EXPECT_NE(bytes.find("/Count 2"), std::string::npos) << "two pages in the page tree";

  const std::string other = (dir / "failed.pdf").string();
  PageSink sink(other, Pictavo::Images::FileFormat::Pdf);
  sink.Write(Page());
  // Another takes the temporary name away and puts a folder there: the PDF is not published.
  std::filesystem::remove(other + ".part");
  std::filesystem::create_directory(other + ".part");
  EXPECT_THROW(sink.Finish(), std::runtime_error);
  std::filesystem::remove(other + ".part");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"batch.pdf"}) << "a PDF that failed was left behind";
}

// A TIFF writer that failed is not trusted with the next page; the count stays at what was
// written.
TEST_F(PageSinkTest, AFailedTiffIsNotWrittenOnAgain) {
  const std::string file = (dir / "pages.tif").string();
  std::filesystem::create_directory(file + ".part");  // libtiff cannot create the file
  PageSink sink(file, Pictavo::Images::FileFormat::Tiff);
  try {
    sink.Write(Page());
    FAIL() << "the first page was written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
  }
  std::filesystem::remove(file + ".part");  // the next attempt would succeed: it must not be made
  EXPECT_THROW(sink.Write(Page()), std::runtime_error);
  EXPECT_EQ(sink.Pages(), 0);
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

// A page whose file cannot be made leaves neither the name nor a temporary file, and does not
// count; the next page gets the next number only after a page was written.
TEST_F(PageSinkTest, AFailedPageLeavesNothingAndIsNotCounted) {
  const std::string pattern = (dir / "page-%d.png").string();
  std::filesystem::create_directory(dir / "page-1.png");
  PageSink sink(pattern, Pictavo::Images::FileFormat::Png);
  EXPECT_THROW(sink.Write(Page()), std::runtime_error);
  EXPECT_EQ(sink.Pages(), 0);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"page-1.png"});
  std::filesystem::remove(dir / "page-1.png");
  EXPECT_EQ(sink.Write(Page()), (dir / "page-1.png").string()) << "the failed page's number is used again";
  EXPECT_EQ(sink.Pages(), 1);
}

// A link planted under the temporary name (in a shared folder, by another user) is replaced,
// not written through.
TEST_F(PageSinkTest, ALinkUnderTheTemporaryNameIsNotFollowed) {
  const auto victim = dir / "victim.txt";
  std::ofstream(victim) << "keep";
  std::filesystem::create_symlink(victim, dir / "page-1.png.part");
  PageSink sink((dir / "page-%d.png").string(), Pictavo::Images::FileFormat::Png);
  sink.Write(Page());
  std::ifstream in(victim);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "page-1.png"));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"page-1.png", "victim.txt"}));
}

// Another user swaps a link in at the temporary name while the page is written, before or
// after its bytes: the page reaches neither the link's target nor the final name.
TEST_F(PageSinkTest, ALinkSwappedInAtTheTemporaryNameIsNeitherWrittenThroughNorPublished) {
  for (const bool beforeWriting : {true, false}) {
    SCOPED_TRACE(beforeWriting ? "swapped before the page was written" : "swapped after");
    const auto victim = dir / "victim.txt";
    const auto final = dir / "page.png";
    std::ofstream(victim) << "keep";
    const auto swap = [&] {
      std::filesystem::remove(dir / "page.png.part");
      std::filesystem::create_symlink(victim, dir / "page.png.part");
    };
    try {
      Pictavo::Scan::WriteWholeFile(final.string(), [&](Pictavo::Scan::OutputFile& file) {
        if (beforeWriting) swap();
        Pictavo::Images::WritePng(file.Stream(), final.string(), Page());
        if (!beforeWriting) swap();
      });
      ADD_FAILURE() << "published";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("was replaced while it was written"));
    }
    std::ifstream in(victim);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "keep");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(final)));
    std::filesystem::remove(dir / "page.png.part");
  }
}

// A FIFO or a directory at the output name stays what it is: the page is refused, before the
// scan and when it is written.
TEST_F(PageSinkTest, AnOutputNameThatIsNoRegularFileIsRefused) {
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.png");
  for (const char* name : {"fifo.png", "folder.png"}) {
    SCOPED_TRACE(name);
    PageSink sink((dir / name).string(), Pictavo::Images::FileFormat::Png);
    EXPECT_THROW(sink.CheckFirstName(), std::runtime_error);
    try {
      sink.Write(Page());
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("not a regular file"));
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.png"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.png"));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"fifo.png", "folder.png"}));
  // A regular file and a link at the name are replaced; the link's target is not touched.
  std::ofstream(dir / "old.png") << "old";
  std::filesystem::create_symlink(dir / "old.png", dir / "link.png");
  PageSink sink((dir / "link.png").string(), Pictavo::Images::FileFormat::Png);
  EXPECT_NO_THROW(sink.CheckFirstName());
  sink.Write(Page());
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.png"));
  EXPECT_EQ(std::filesystem::file_size(dir / "old.png"), 3u);
}

}  // namespace
}  // namespace Pictavo::Test
