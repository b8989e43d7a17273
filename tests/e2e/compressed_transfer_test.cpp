// Compressed memory transfers from the virtual scanner through the manager: a Group 4 page
// decodes to the very pixels of the uncompressed scan, a JPEG page to pixels close to them,
// and an application with OnCompressedPage gets the page's file as it came.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "protocol/global_memory.h"
#include "tests/e2e/e2e_environment.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/scan_program.h"
#include "twain/compressed_page.h"

namespace Pictavo::Test::EndToEnd {
namespace {

struct CompressedCase {
  std::string name;
  Pictavo::TPctPixelType pixelType;
  Pictavo::TPctCompression compression;
  Pictavo::TPctPixelFlavor flavor = Pictavo::pfDefault;
};

class CompressedScanTest : public E2eTest, public ::testing::WithParamInterface<CompressedCase> {
 protected:
  std::vector<Dib> Scan(Pictavo::TPctTransfer mechanism, Pictavo::TPctCompression compression) {
    pictavo->SetXFerMech(mechanism);
    pictavo->SetCompression(compression);
    return AcquireRaw(Settings());
  }
  ScanSettings Settings() const {
    ScanSettings settings;
    settings.pixelType = GetParam().pixelType;
    settings.flavor = GetParam().flavor;
    return settings;
  }
  // Each acquisition that sets the pixel flavour says so in a box (the component's own).
  void ExpectFlavourBoxesOnly() {
    for (const std::string& text : boxes.Texts()) EXPECT_EQ(text, "pixel flavor 1 OK!");
    if (GetParam().flavor == pfDefault) boxes.ExpectNone();
  }
};

// The JPEG bound on the scanner's chart (bars, text, sharp edges) at its quality 90: on average
// a channel is off by at most 2 levels, and at most one channel value in a hundred by more than
// 24. Single values may be far off: colour is coded at half the resolution, so a one-dot edge
// between two colour bars takes its neighbour's hue.
constexpr double kMostMeanJpegError = 2.0;
constexpr int kFarJpegError = 24;
constexpr double kMostFarShare = 0.01;

TEST_P(CompressedScanTest, DecodesToTheUncompressedScansPixels) {
  const CompressedCase& c = GetParam();
  const std::vector<Dib> plain = Scan(xfNative, cpDefault);
  const std::vector<Dib> compressed = Scan(xfMemory, c.compression);
  EXPECT_EQ(pictavo->TransferUsed(), xfMemory);
  EXPECT_EQ(pictavo->CompressionUsed(), c.compression);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(compressed.size(), 1u);
  const Picture& want = plain[0].picture;
  const Picture& got = compressed[0].picture;
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  EXPECT_EQ(compressed[0].bitCount, plain[0].bitCount);
  if (c.compression == cpGroup4) {
    EXPECT_EQ(got.pixels, want.pixels);  // lossless
  } else {
    double total = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < want.pixels.size(); ++i) {
      for (int shift = 0; shift < 24; shift += 8) {
        const int error = std::abs(static_cast<int>((got.pixels[i] >> shift) & 0xFF) -
                                   static_cast<int>((want.pixels[i] >> shift) & 0xFF));
        total += error;
        if (error > kFarJpegError) ++far;
      }
    }
    const double values = 3.0 * static_cast<double>(want.pixels.size());
    EXPECT_LE(total / values, kMostMeanJpegError);
    EXPECT_LE(static_cast<double>(far) / values, kMostFarShare);
  }
  ExpectFlavourBoxesOnly();
  EXPECT_EQ(cancels.calls + failures.calls, 0);
}

TEST_P(CompressedScanTest, OnCompressedPageGetsThePagesFile) {
  const CompressedCase& c = GetParam();
  const std::vector<Dib> plain = Scan(xfNative, cpDefault);
  ASSERT_EQ(plain.size(), 1u);
  std::vector<std::vector<std::uint8_t>> files;
  auto receive = [&](TObject*, const Pictavo::TPctCompressedPage& page) {
    EXPECT_EQ(page.Compression, c.compression);
    files.emplace_back(page.Bytes.begin(), page.Bytes.end());
  };
  pictavo->SetOnCompressedPage(Pictavo::TPctCompressedPageEvent::OfCallable(receive));
  ApplySettings(*pictavo, Settings());
  pictavo->SetXFerMech(xfMemory);
  pictavo->SetCompression(c.compression);
  EventCounter captured;
  pictavo->SetOnCapture(captured.Event());
  pictavo->acquire(false);
  RunUntilTheSourceIsDisabled();
  pictavo->SetOnCompressedPage(Pictavo::TPctCompressedPageEvent());
  EXPECT_EQ(captured.calls, 0);
  ASSERT_EQ(files.size(), 1u);
  const std::vector<std::uint8_t>& file = files[0];
  ASSERT_GE(file.size(), 4u);
  if (c.compression == cpJpeg) {
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
  } else {
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), std::string("II*\0", 4));
  }
  // The file is smaller than the uncompressed page's DIB: it came compressed.
  EXPECT_LT(file.size(), plain[0].bytes.size());
  // It decodes to the page the decoding road gives.
  TDCImageInfo info{};
  const HGLOBAL dib = DecodeCompressedPage(c.compression, file, info, std::uint64_t{1} << 30);
  ASSERT_NE(dib, HGLOBAL{});
  {
    const TGlobalLock lock(dib);
    const std::optional<Dib> decoded = DecodeDib(std::as_bytes(lock.Bytes()));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->picture.width, plain[0].picture.width);
    EXPECT_EQ(decoded->picture.height, plain[0].picture.height);
    if (c.compression == cpGroup4) {
      // The TIFF's photometric says what 0 means: with vanilla 0 is white, so the file shows
      // the page the other way round from the DIB, whose ramp starts at black.
      std::vector<std::uint32_t> expected = plain[0].picture.pixels;
      if (c.flavor == pfVanilla) {
        for (std::uint32_t& pixel : expected) pixel ^= 0xFFFFFF;
      }
      EXPECT_EQ(decoded->picture.pixels, expected);
    }
  }
  GlobalFree(dib);
  ExpectFlavourBoxesOnly();
}

INSTANTIATE_TEST_SUITE_P(E2e, CompressedScanTest,
                         ::testing::Values(CompressedCase{"Group4", ptBW, cpGroup4},
                                           // Vanilla: the samples inverted against the same ramp,
                                           // as the uncompressed page has them.
                                           CompressedCase{"Group4Vanilla", ptBW, cpGroup4, pfVanilla},
                                           CompressedCase{"JpegGrey", ptGray, cpJpeg},
                                           CompressedCase{"JpegColour", ptRGB, cpJpeg}),
                         [](const ::testing::TestParamInfo<CompressedCase>& info) { return info.param.name; });

// A compression that does not fit the page: the scanner sends it uncompressed, and says so.
TEST_F(E2eTest, JpegAskedForABlackAndWhitePageComesUncompressed) {
  ScanSettings settings;
  settings.pixelType = ptBW;
  pictavo->SetXFerMech(xfNative);
  const std::vector<Dib> plain = AcquireRaw(settings);
  pictavo->SetXFerMech(xfMemory);
  pictavo->SetCompression(cpJpeg);
  const std::vector<Dib> pages = AcquireRaw(settings);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(pictavo->CompressionUsed(), cpNone);
  EXPECT_EQ(pages[0].picture.pixels, plain[0].picture.pixels);
  boxes.ExpectNone();
}

std::vector<std::string> WithMore(std::vector<std::string> args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

// pictavo-scan writing a .jpg asks the source for JPEG and writes the stream as it came: the
// file is byte for byte the page the component's OnCompressedPage gets. Where its own coding is
// asked for (--jpeg-quality), or JPEG does not fit the page, it codes the page itself.
TEST_F(E2eTest, PictavoScanWritesTheSourcesJpegStreamAsItCame) {
  const std::filesystem::path work = NewScratchDirectory("compressed");
  for (const Pictavo::TPctPixelType pixelType : {ptGray, ptRGB}) {
    SCOPED_TRACE(static_cast<int>(pixelType));
    ScanSettings settings;
    settings.pixelType = pixelType;
    std::vector<std::byte> stream;
    auto receive = [&](TObject*, const Pictavo::TPctCompressedPage& page) {
      stream.assign(reinterpret_cast<const std::byte*>(page.Bytes.data()),
                    reinterpret_cast<const std::byte*>(page.Bytes.data() + page.Bytes.size()));
    };
    pictavo->SetOnCompressedPage(Pictavo::TPctCompressedPageEvent::OfCallable(receive));
    ApplySettings(*pictavo, settings);
    pictavo->SetXFerMech(xfMemory);
    pictavo->SetCompression(cpJpeg);
    pictavo->acquire(false);
    RunUntilTheSourceIsDisabled();
    pictavo->SetOnCompressedPage(Pictavo::TPctCompressedPageEvent());
    ASSERT_FALSE(stream.empty());

    const ProgramRun run = RunScan(WithMore(ScanArguments(settings), {"-o", "page.jpg"}), work);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(work / "page.jpg"), stream) << "the source's stream, not coded again";
    EXPECT_THAT(run.err, ::testing::HasSubstr("page 1: 425 x 585"));
    const ProgramRun own = RunScan(WithMore(ScanArguments(settings), {"--jpeg-quality", "50", "-o", "own.jpg"}), work);
    ASSERT_EQ(own.exitCode, 0) << own.err;
    const auto ownBytes = ReadFileBytes(work / "own.jpg");
    ASSERT_TRUE(ownBytes);
    EXPECT_NE(*ownBytes, stream) << "--jpeg-quality codes the page here";
  }
  // Black and white: the scanner has no JPEG for it, the program codes the page.
  ScanSettings bw;
  bw.pixelType = ptBW;
  const ProgramRun run = RunScan(WithMore(ScanArguments(bw), {"-o", "bw.jpg"}), work);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadJpeg(work / "bw.jpg").has_value());
  boxes.ExpectNone();
}

}  // namespace
}  // namespace Pictavo::Test::EndToEnd
