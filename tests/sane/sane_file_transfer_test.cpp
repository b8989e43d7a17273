// File transfers from SANE's test backend through the manager and the SANE module: the file
// the application named, written from the device's reads as they come, holds the native page
// pixel for pixel (BMP read back by the tests' DIB decoder, TIFF by libtiff), for every kind of
// page the backend makes and for pages of unknown height; names that cannot be written and
// pages that fail leave nothing behind, and an older file of that name as it was.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <fstream>
#include <iterator>

#include "protocol/record_string.h"
#include "protocol/transfer_records.h"
#include "tests/sane/sane_call_probe.h"
#include "tests/sane/sane_fixture.h"
#include "tests/support/scratch_directory.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;

// A file that cannot be opened gives an empty vector, the same as an empty file. That is why the
// BMP checks ask for more than 14 bytes before they skip the file header.
std::vector<char> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A TIFF page as libtiff reads it, every pixel as 0x00RRGGBB.
struct TiffImage {
  int width = 0;
  int height = 0;
  // Bits of a whole pixel, not of one sample: 8-bit RGB counts as 24, so the value compares
  // directly with a DIB's bitCount.
  int bits = 0;
  // Stays 0 when the file carries no XResolution tag, since libtiff leaves the target of a missing
  // tag untouched.
  float xDpi = 0;
  // Row after row from scanline 0, width entries to a row, so pixel (x, y) is at y * width + x.
  std::vector<std::uint32_t> colours;
};

// Gives nullopt when libtiff cannot open the file or when a scanline fails, so a TIFF cut short
// does not pass as a smaller page.
std::optional<TiffImage> ReadTiffFile(const std::filesystem::path& file) {
  TIFF* tiff = TIFFOpen(file.c_str(), "r");
  if (tiff == nullptr) return std::nullopt;
  TiffImage image;
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 0, samples = 0, photometric = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  // The defaulted getter matters for these two tags: a bilevel TIFF may leave them out, and the
  // standard then means one sample of 1 bit. A plain TIFFGetField would leave the zeros.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &image.xDpi);
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.bits = bits * samples;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
  bool read = true;
  // After a failed scanline the row's pixels are still appended, but the loop ends there and the
  // image is thrown away below.
  for (std::uint32_t y = 0; y < height && read; ++y) {
    read = TIFFReadScanline(tiff, line.data(), y) == 1;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t level = 0;
      if (samples == 3) {
        // Three samples are taken as interleaved 8-bit R, G, B: the bytes 12 34 56 (hex) become
        // 0x123456.
        image.colours.push_back(std::uint32_t{line[x * 3]} << 16 | std::uint32_t{line[x * 3 + 1]} << 8 | line[x * 3 + 2]);
        continue;
      }
      // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted down by 7 - 2 =
      // 5. A set bit becomes 255 so that bilevel and grey share the steps below.
      if (bits == 1) level = (line[x / 8] >> (7 - x % 8) & 1) != 0 ? 255 : 0;
      if (bits == 8) level = line[x];
      // With min-is-white a stored 0 means white, so the level is turned round (0 becomes 255)
      // before it counts as a colour.
      if (photometric == PHOTOMETRIC_MINISWHITE) level = 255 - level;
      // Repeats the level in all three channels: 0x80 becomes 0x808080.
      image.colours.push_back(level * 0x010101u);
    }
  }
  // Closed before the result is judged, so a failed read does not leak the handle.
  TIFFClose(tiff);
  if (!read) return std::nullopt;
  return image;
}

// The sizes are asserted first because the loop indexes both images by the TIFF's size. An ASSERT
// here leaves only this helper; the calling test carries on, marked as failed. Differences are
// counted, so a shifted page gives one message and not one for each pixel.
void ExpectSamePixels(const TiffImage& tiff, const ReferenceImage& reference) {
  ASSERT_EQ(tiff.width, reference.width);
  ASSERT_EQ(tiff.height, reference.height);
  std::size_t differ = 0;
  for (int y = 0; y < tiff.height; ++y) {
    for (int x = 0; x < tiff.width; ++x) {
      if (tiff.colours[static_cast<std::size_t>(y * tiff.width + x)] != reference.Colour(x, y)) ++differ;
    }
  }
  EXPECT_EQ(differ, 0u) << "pixels of the TIFF differ from scanimage's";
}

class SaneFileTransferTest : public SaneSourceTest {
 protected:
  // DAT_SETUPFILEXFER, DAT_IMAGEFILEXFER, and MSG_ENDXFER after a page that came (after a
  // failure the page is still in the source's hands, for the test to go on).
  TransferResult TransferOneToFile(const std::filesystem::path& file, TW_UINT16 format) {
    // The image info is asked for first, while the page is still waiting, so a test can look at
    // the announced size even when the transfer then fails.
    TransferResult result;
    result.infoRc = Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &result.info);
    TDCSetupFileXfer setup{};
    EXPECT_TRUE(StoreWholeRecordString(setup.FileName, file.string()));
    setup.Format = format;
    EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
    // This operation carries no data of its own: the source takes the name and format from the
    // setup just stored.
    result.rc = Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    // The condition is fetched straight after the failure, before another call can replace it.
    // Returning here skips MSG_ENDXFER, which is what lets a test try the same page under another
    // name.
    if (result.rc == TWRC_FAILURE) {
      result.condition = Condition();
      return result;
    }
    TDCPendingXfers pending{};
    if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS) result.pending = pending.Count;
    return result;
  }

  // Hides the FDir that the base fixture sets up for its configuration home. The tests here see
  // only this directory, so Files() lists what the test or a transfer put there and nothing of the
  // fixture's.
  ScratchDirectory FDir{"sane-file"};
};

// What a file holds is the native page: a BMP the very DIB, a TIFF its pixels and resolution.
void ExpectFileHoldsPage(const std::filesystem::path& file, TW_UINT16 format, const DecodedDib& native) {
  if (format == TWFF_BMP) {
    const std::vector<char> bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BM");
    // The BMP file header takes 14 bytes, and a DIB with its own header and colour table follows,
    // so the decoder used for native pages reads the file as well.
    const auto dib = DecodeDib(std::as_bytes(std::span(bytes)).subspan(14));
    ASSERT_TRUE(dib.has_value());
    EXPECT_EQ(dib->bitCount, native.bitCount);
    EXPECT_EQ(dib->table, native.table);
    EXPECT_EQ(dib->xPelsPerMeter, native.xPelsPerMeter);
    EXPECT_EQ(dib->yPelsPerMeter, native.yPelsPerMeter);
    ASSERT_EQ(dib->width, native.width);
    ASSERT_EQ(dib->Rows(), native.Rows());
    EXPECT_GT(dib->height, 0) << "bottom-up, as a .bmp file is read everywhere";
    EXPECT_TRUE(dib->paddingZero);
    EXPECT_TRUE(dib->values == native.values) << "the file's pixels differ from the native page";
    return;
  }
  const auto tiff = ReadTiffFile(file);
  ASSERT_TRUE(tiff.has_value()) << "libtiff cannot read " << file;
  EXPECT_EQ(tiff->bits, native.bitCount);
  ASSERT_EQ(tiff->width, native.width);
  ASSERT_EQ(tiff->height, native.Rows());
  // A DIB keeps whole pixels per metre, so the resolution comes back slightly off: 50 dpi is
  // 1968.5 per metre, and 1969 * 0.0254 gives 50.013. The tolerance of 0.05 covers that rounding.
  EXPECT_NEAR(tiff->xDpi, native.xPelsPerMeter * 0.0254, 0.05);
  std::size_t differ = 0;
  for (int y = 0; y < native.Rows(); ++y) {
    for (int x = 0; x < native.width; ++x) {
      if (tiff->colours[static_cast<std::size_t>(y * native.width + x)] != native.Colour(x, y)) ++differ;
    }
  }
  EXPECT_EQ(differ, 0u) << "pixels of the TIFF differ from the native page";
}

// One page to scan: conf replaces single entries of the fixture's default test.conf, and name
// becomes part of the test's name.
struct FileCase {
  const char* name;
  std::map<std::string, std::string> conf;
  // Asks for TWPF_VANILLA, under which 0 is the lightest value. It is set once before the native
  // scan and stays in force for the file scans, so both sides are made with the same flavour.
  bool vanilla = false;
};

class SaneFilePagesTest : public SaneFileTransferTest, public ::testing::WithParamInterface<FileCase> {};

// Scans the same page three times, first natively and then into each format. The native page is
// the reference, so a fault common to both paths would not show here; the other tests compare with
// scanimage instead.
TEST_P(SaneFilePagesTest, TheFileHoldsTheNativePage) {
  const FileCase& c = GetParam();
  // SANE backends read their configuration when they start up, so it has to be written before the
  // source is opened.
  Configure(c.conf);
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS) << "condition " << Condition();
  if (c.vanilla) {
    ASSERT_EQ(SetCapability(ICAP_PIXELFLAVOR, TWTY_UINT16, TWPF_VANILLA), TWRC_SUCCESS);
  }
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const TransferResult native = TransferOne();
  ASSERT_EQ(native.rc, TWRC_XFERDONE);
  ASSERT_TRUE(native.dib.has_value());
  // Capabilities are negotiated while the source is open but not enabled, so it is disabled before
  // the transfer mechanism changes.
  ASSERT_EQ(Disable(), TWRC_SUCCESS);

  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  for (const TW_UINT16 format : {TWFF_BMP, TWFF_TIFF}) {
    SCOPED_TRACE(format == TWFF_BMP ? "BMP" : "TIFF");
    const auto file = FDir / (format == TWFF_BMP ? "page.bmp" : "page.tif");
    // Each format needs an enable of its own: the page before it was the last one pending, and the
    // source was disabled after it.
    ASSERT_EQ(Enable(), TWRC_SUCCESS);
    ASSERT_THAT(LastEvents(), ::testing::ElementsAre(MSG_XFERREADY));
    const TransferResult page = TransferOneToFile(file, format);
    ASSERT_EQ(page.rc, TWRC_XFERDONE) << "condition " << page.condition;
    EXPECT_EQ(page.pending, 0);
    ASSERT_EQ(Disable(), TWRC_SUCCESS);
    ExpectFileHoldsPage(file, format, *native.dib);
  }
  // The exact list also catches a temporary file left beside the finished pages.
  EXPECT_THAT(FDir.Files(), ::testing::ElementsAre("page.bmp", "page.tif")) << "nothing else is left";
}

// At the default 50 dpi a page 79 mm wide has about 155 pixels, and 155 / 8 leaves 3 over, so a
// 1-bit row ends inside a byte. The read limit of 37 bytes is 12 colour pixels and one byte more,
// so a read can end inside a pixel.
const FileCase kFileCases[] = {
    {"Gray", {}},
    {"Color", {{"mode", "Color"}}},
    {"Lineart", {{"depth", "1"}}},
    {"OddWidthLineart", {{"depth", "1"}, {"br_x", "79.0"}}},
    {"OddWidthColor", {{"mode", "Color"}, {"br_x", "79.0"}}},
    {"Gray16", {{"depth", "16"}}},
    {"Color16", {{"mode", "Color"}, {"depth", "16"}}},
    {"VanillaGray", {}, true},
    {"VanillaLineart", {{"depth", "1"}}, true},
    // Unknown heights: the TIFF's directory follows the rows, the BMP's rows are turned over.
    {"HandScanner", {{"hand-scanner", "true"}}},
    {"ColorHandScanner", {{"hand-scanner", "true"}, {"mode", "Color"}, {"br_x", "79.0"}}},
    {"ThreePass", {{"mode", "Color"}, {"three-pass", "true"}, {"three-pass-order", "GBR"}}},
    {"ReadLimit", {{"read-limit", "true"}, {"read-limit-size", "37"}, {"mode", "Color"}}},
};

// The generator's names must be unique and made of letters, digits and underscores, or gtest
// rejects them.
INSTANTIATE_TEST_SUITE_P(Pages, SaneFilePagesTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaneFileTransferTest, OffersFilesInTiffAndBmpAndNamesThemAsTwainDoes) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  const CapabilityRead mechanisms = GetCapability(ICAP_XFERMECH);
  ASSERT_EQ(mechanisms.rc, TWRC_SUCCESS);
  EXPECT_THAT(EnumerationItems(mechanisms.bytes), ::testing::UnorderedElementsAre(TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY));
  const CapabilityRead formats = GetCapability(ICAP_IMAGEFILEFORMAT);
  ASSERT_EQ(formats.rc, TWRC_SUCCESS);
  EXPECT_THAT(EnumerationItems(formats.bytes), ::testing::UnorderedElementsAre(TWFF_TIFF, TWFF_BMP));
  TDCSetupFileXfer setup{};
  ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GETDEFAULT, &setup), TWRC_SUCCESS);
  EXPECT_EQ(RecordString(setup.FileName), "TWAIN.TMP");
  // The unary plus makes a copy of the field: gtest binds its arguments by reference, which a
  // field of a packed record does not allow.
  EXPECT_EQ(+setup.Format, TWFF_BMP);
  // A format the source does not write is refused, and the file stays as it was.
  TDCSetupFileXfer png{};
  ASSERT_TRUE(StoreWholeRecordString(png.FileName, (FDir / "page.png").string()));
  png.Format = TWFF_PNG;
  EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &png), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADVALUE);
  TDCSetupFileXfer tiff{};
  ASSERT_TRUE(StoreWholeRecordString(tiff.FileName, (FDir / "page.tif").string()));
  tiff.Format = TWFF_TIFF;
  ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &tiff), TWRC_SUCCESS);
  ASSERT_EQ(Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(RecordString(setup.FileName), (FDir / "page.tif").string());
  EXPECT_EQ(+setup.Format, TWFF_TIFF);
  // Under the native mechanism a file transfer is out of sequence; the page stays.
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  // The native transfer succeeding shows that the refused call did not use up the page.
  EXPECT_EQ(TransferOne().rc, TWRC_XFERDONE);
  EXPECT_TRUE(FDir.Files().empty());
}

TEST_F(SaneFileTransferTest, ANameThatCannotBeWrittenFailsBeforeAByteIsReadAndThePageStays) {
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  std::filesystem::create_directory(FDir / "folder");
  // Two ways for a name to fail: its folder does not exist, or the name is itself a folder. The
  // second try needs no new Enable, since a failed TransferOneToFile does not end the page.
  for (const auto& bad : {FDir / "missing" / "page.tif", FDir / "folder"}) {
    SCOPED_TRACE(bad.string());
    const TransferResult failed = TransferOneToFile(bad, TWFF_TIFF);
    EXPECT_EQ(failed.rc, TWRC_FAILURE);
    EXPECT_EQ(failed.condition, TWCC_FILEWRITEERROR);
  }
  EXPECT_TRUE(std::filesystem::is_directory(FDir / "folder"));
  EXPECT_THAT(FDir.Files(), ::testing::ElementsAre("folder"));
  // Still in state 6 with the whole page: another name takes it.
  const TransferResult page = TransferOneToFile(FDir / "page.tif", TWFF_TIFF);
  ASSERT_EQ(page.rc, TWRC_XFERDONE) << "condition " << page.condition;
  const auto tiff = ReadTiffFile(FDir / "page.tif");
  ASSERT_TRUE(tiff.has_value());
  // Scanimage reads the same test.conf as the source did, so its picture is what the file should
  // hold.
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  ExpectSamePixels(*tiff, *reference);
}

TEST_F(SaneFileTransferTest, AnOlderFileOfTheNameIsReplacedWholeOnlyByAWholePage) {
  // TWAIN applications write page after page under one name: each page replaces the last.
  Configure({{"mode", "Color"}});
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  const auto file = FDir / "TWAIN.TMP";
  const auto link = FDir / "link.bmp";
  {
    // The streams are temporaries, closed at the end of their statements, so the text is on disk
    // before the transfer starts.
    std::ofstream(file) << "an older page";
    std::ofstream(FDir / "target") << "not ours";
    std::filesystem::create_symlink(FDir / "target", link);
  }
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  ASSERT_EQ(TransferOneToFile(file, TWFF_BMP).rc, TWRC_XFERDONE);
  ASSERT_EQ(Disable(), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  ASSERT_EQ(TransferOneToFile(link, TWFF_BMP).rc, TWRC_XFERDONE);
  ASSERT_EQ(Disable(), TWRC_SUCCESS);
  EXPECT_FALSE(std::filesystem::is_symlink(link)) << "a link is replaced, never followed";
  // The target's text is 8 characters long; a page written through the link would have begun with
  // BM instead.
  EXPECT_EQ(std::string(ReadBytes(FDir / "target").data(), 8), "not ours");
  // Both transfers scan the same configured picture, so the files must match byte for byte, and
  // checking one of them against scanimage below covers the other.
  EXPECT_EQ(ReadBytes(file), ReadBytes(link));
  const std::vector<char> bytes = ReadBytes(file);
  ASSERT_GT(bytes.size(), 14u);
  const auto dib = DecodeDib(std::as_bytes(std::span(bytes)).subspan(14));
  ASSERT_TRUE(dib.has_value());
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  EXPECT_TRUE(SamePixels(*dib, *reference));
}

TEST_F(SaneFileTransferTest, APageTheDeviceFailsLeavesTheOlderFileAndNothingOfItsOwn) {
  // The inner quotes belong to the value, as the backend's configuration writes its strings. The
  // option makes the device's reads report an I/O error, so the failure comes from the device and
  // not from the file.
  Configure({{"mode", "Color"}, {"read-status-code", "\"SANE_STATUS_IO_ERROR\""}});
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  const auto file = FDir / "page.tif";
  std::ofstream(file) << "an older page";
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const TransferResult failed = TransferOneToFile(file, TWFF_TIFF);
  EXPECT_EQ(failed.rc, TWRC_FAILURE);
  EXPECT_EQ(failed.condition, TWCC_OPERATIONERROR);
  EXPECT_EQ(std::string(ReadBytes(file).data(), 13), "an older page");
  EXPECT_THAT(FDir.Files(), ::testing::ElementsAre("page.tif"));
  TDCPendingXfers pending{};
  // The failed page is still pending, so the test ends it itself before it disables the source.
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  ASSERT_EQ(Disable(), TWRC_SUCCESS);
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

TEST_F(SaneFileTransferTest, AFileThatCannotBeWrittenWholeFailsWithTheWriteError) {
  Configure({{"mode", "Color"}});
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  const auto file = FDir / "page.tif";
  std::ofstream(file) << "an older page";
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  // Declared outside the block so that the result is checked after the file size limit has been
  // lifted again.
  TransferResult failed;
  {
    // A disk that fills up part way: files of this process may grow to 32 KiB only (the page is
    // about 90 KiB), and the write fails instead of the signal ending the program.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; when it is ignored, the write past the limit returns an
    // error that the source can report.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops, to 32768 bytes. The hard limit stays, so the old value can be
    // restored without privileges.
    small.rlim_cur = 32 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    failed = TransferOneToFile(file, TWFF_TIFF);
    // Restored before any check below, since the limit holds for the whole process and would also
    // hit files that gtest or later tests write.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
  }
  EXPECT_EQ(failed.rc, TWRC_FAILURE);
  EXPECT_EQ(failed.condition, TWCC_FILEWRITEERROR);
  EXPECT_EQ(std::string(ReadBytes(file).data(), 13), "an older page");
  EXPECT_THAT(FDir.Files(), ::testing::ElementsAre("page.tif"));
  // The page was read in part: it stays failed, and the batch ends cleanly.
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_FAILURE);
  TDCPendingXfers pending{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(+pending.Count, 0);
  ASSERT_EQ(Disable(), TWRC_SUCCESS);
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

TEST_F(SaneFileTransferTest, AFeederBatchWritesEachPageAndAPageOfUnknownHeightComesWhole) {
  Configure({{"hand-scanner", "true"}});
  ASSERT_EQ(OpenSource(), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
  // Two pages are asked for, so the count left after the first is 1 and after the second 0.
  ASSERT_EQ(SetCapability(CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
  ASSERT_EQ(SetCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  ASSERT_EQ(Enable(), TWRC_SUCCESS);
  const TransferResult first = TransferOneToFile(FDir / "page-1.bmp", TWFF_BMP);
  ASSERT_EQ(first.rc, TWRC_XFERDONE) << "condition " << first.condition;
  // The hand scanner does not know its page's height beforehand, which TWAIN reports as a length
  // of -1.
  EXPECT_EQ(Field(first.info.ImageLength), -1);
  EXPECT_EQ(first.pending, 1);
  // No new Enable comes between the pages: with one still pending the source stays ready to
  // transfer.
  const TransferResult second = TransferOneToFile(FDir / "page-2.tif", TWFF_TIFF);
  ASSERT_EQ(second.rc, TWRC_XFERDONE) << "condition " << second.condition;
  EXPECT_EQ(second.pending, 0);
  ASSERT_EQ(Disable(), TWRC_SUCCESS);
  const auto reference = ScanWithScanimage(ConfigDir(), {});
  ASSERT_TRUE(reference.has_value());
  const std::vector<char> bytes = ReadBytes(FDir / "page-1.bmp");
  ASSERT_GT(bytes.size(), 14u);
  const auto dib = DecodeDib(std::as_bytes(std::span(bytes)).subspan(14));
  ASSERT_TRUE(dib.has_value());
  EXPECT_TRUE(SamePixels(*dib, *reference));
  const auto tiff = ReadTiffFile(FDir / "page-2.tif");
  ASSERT_TRUE(tiff.has_value());
  ExpectSamePixels(*tiff, *reference);
  EXPECT_EQ(DevicesLeftScanning(), 0u);
}

}  // namespace
}  // namespace Pictavo::Test
