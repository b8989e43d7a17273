/*
 * Turns image files and DIB blocks into one common form, a Picture of 0xRRGGBB pixels stored row
 * after row, so that pages which came by different roads can be compared. PNM is parsed here by
 * hand; PNG, JPEG and TIFF go through libpng, libjpeg and libtiff, and what the file itself stores
 * (bit depth, components, photometric) is kept beside the converted pixels. Input that cannot be
 * read gives an empty optional, or an empty list for TIFF. Two pictures are then compared exactly
 * by SamePicture, or by average error with MeanSampleDifference where the coding is lossy.
 */
#include "tests/e2e/decoded_image.h"

#include <png.h>
#include <tiffio.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "platform/win32.h"
#include "tests/support/dib_decoder.h"

namespace Pictavo::Test::EndToEnd {
namespace {

// Each argument must be 0 to 255, as a larger one would spill into the channel above it: 0x12,
// 0x34, 0x56 give 0x123456.
std::uint32_t Rgb(unsigned red, unsigned green, unsigned blue) { return red << 16 | green << 8 | blue; }

// Does not check the offset; callers compare it with the size first.
unsigned ByteAt(std::span<const std::byte> bytes, std::size_t offset) {
  return std::to_integer<unsigned>(bytes[offset]);
}

}  // namespace

std::optional<Dib> DecodeDib(std::span<const std::byte> block) {
  // The qualified name reaches the support decoder; a plain DecodeDib would find this function
  // first.
  const std::optional<DecodedDib> decoded = Pictavo::Test::DecodeDib(block);
  // A pixel the table does not describe makes no picture.
  if (!decoded || !decoded->IndexesInTable()) return std::nullopt;
  Dib dib;
  // A copy, so the result outlives the caller's lock on the block.
  dib.bytes.assign(block.begin(), block.end());
  dib.bitCount = decoded->bitCount;
  dib.colorsUsed = decoded->clrUsed;
  dib.table = decoded->table;
  Picture& picture = dib.picture;
  picture.width = decoded->width;
  picture.height = decoded->Rows();
  picture.pixels.reserve(decoded->values.size());
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(decoded->Colour(x, y));
  }
  return dib;
}

// Takes the binary kinds only, P4 (bits), P5 (grey) and P6 (colour), with one byte per sample.
std::optional<PnmFile> ReadPnm(const std::filesystem::path& file) {
  const std::optional<std::vector<std::byte>> bytes = ReadFileBytes(file);
  if (!bytes || bytes->size() < 2 || ByteAt(*bytes, 0) != 'P') return std::nullopt;
  PnmFile pnm;
  pnm.kind = static_cast<char>(ByteAt(*bytes, 1));
  if (pnm.kind != '4' && pnm.kind != '5' && pnm.kind != '6') return std::nullopt;
  // The header's numbers, each after blanks or comments; one blank ends the last.
  std::size_t at = 2;
  // Moves the shared `at` forward, so calls must follow the header's order; after the last one
  // `at` stands on the first pixel byte.
  const auto number = [&]() -> std::optional<long> {
    while (at < bytes->size()) {
      const unsigned c = ByteAt(*bytes, at);
      if (c == '#') {
        while (at < bytes->size() && ByteAt(*bytes, at) != '\n') ++at;
      } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++at;
      } else {
        break;
      }
    }
    long value = 0;
    const std::size_t start = at;
    // The limit is tested before each digit, so the value stays below 10,000,000 and cannot
    // overflow a 32-bit long.
    for (; at < bytes->size() && ByteAt(*bytes, at) >= '0' && ByteAt(*bytes, at) <= '9' && value < 1'000'000; ++at) {
      value = value * 10 + static_cast<long>(ByteAt(*bytes, at) - '0');
    }
    if (at == start || at >= bytes->size()) return std::nullopt;
    // Exactly one byte is skipped, because the pixels start right after it and may themselves look
    // like blanks.
    ++at;  // the single blank
    return value;
  };
  const auto width = number(), height = number();
  // A P4 header has no maximum; asking for one would eat pixel bytes.
  const auto maxValue = pnm.kind == '4' ? std::optional<long>(1) : number();
  if (!width || !height || !maxValue || *width <= 0 || *height <= 0 || *maxValue < 1 || *maxValue > 255) return std::nullopt;
  pnm.maxValue = static_cast<int>(*maxValue);
  Picture& picture = pnm.picture;
  picture.width = static_cast<int>(*width);
  picture.height = static_cast<int>(*height);
  const auto w = static_cast<std::size_t>(*width);
  // P4 rows are padded to whole bytes: 425 pixels take (425 + 7) / 8 = 54 bytes.
  const std::size_t rowBytes = pnm.kind == '4' ? (w + 7) / 8 : pnm.kind == '5' ? w : w * 3;
  // Dividing what is left avoids a height times row size that could overflow. Bytes after the last
  // row are accepted.
  if ((bytes->size() - at) / rowBytes < static_cast<std::size_t>(*height)) return std::nullopt;
  // Stretches samples to 0..255: with a maximum of 15, sample 7 becomes 7 * 255 / 15 = 119.
  const auto level = [&](unsigned sample) { return sample * 255 / static_cast<unsigned>(*maxValue); };
  for (std::size_t y = 0; y < static_cast<std::size_t>(*height); ++y) {
    const std::size_t row = at + y * rowBytes;
    for (std::size_t x = 0; x < w; ++x) {
      if (pnm.kind == '4') {
        // The leftmost pixel is the high bit, and a set bit is black: x = 10 is bit 5 of the row's
        // second byte.
        picture.pixels.push_back((ByteAt(*bytes, row + x / 8) >> (7 - x % 8) & 1) != 0 ? kBlack : kWhite);
      } else if (pnm.kind == '5') {
        const unsigned grey = level(ByteAt(*bytes, row + x));
        picture.pixels.push_back(Rgb(grey, grey, grey));
      } else {
        picture.pixels.push_back(Rgb(level(ByteAt(*bytes, row + x * 3)), level(ByteAt(*bytes, row + x * 3 + 1)),
                                     level(ByteAt(*bytes, row + x * 3 + 2))));
      }
    }
  }
  return pnm;
}

// An empty file gives an empty vector, not nullopt, so callers check the size themselves.
std::optional<std::vector<std::byte>> ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  std::vector<std::byte> bytes(chars.size());
  std::memcpy(bytes.data(), chars.data(), chars.size());
  return bytes;
}

std::optional<PngFile> ReadPng(const std::filesystem::path& file) {
  const std::optional<std::vector<std::byte>> bytes = ReadFileBytes(file);
  // The signature, then IHDR first: length, type, width, height, bit depth, colour type.
  constexpr std::array<unsigned, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 8 bytes of signature, 8 of length and type, 13 of IHDR data. The type is thus at 12, the bit
  // depth at 24 and the colour type at 25; both are taken from the raw bytes because the reader
  // below converts them away.
  constexpr std::size_t kHeaderEnd = 8 + 8 + 13;
  if (!bytes || bytes->size() < kHeaderEnd) return std::nullopt;
  for (std::size_t i = 0; i < kSignature.size(); ++i) {
    if (ByteAt(*bytes, i) != kSignature[i]) return std::nullopt;
  }
  if (std::memcmp(bytes->data() + 12, "IHDR", 4) != 0) return std::nullopt;
  PngFile png;
  png.bitDepth = static_cast<int>(ByteAt(*bytes, 24));
  png.colorType = static_cast<int>(ByteAt(*bytes, 25));

  // libpng's simplified reader: every colour type comes out as 8-bit RGB.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes->data(), bytes->size())) return std::nullopt;
  // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  png.picture.width = static_cast<int>(image.width);
  png.picture.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) png.picture.pixels.push_back(Rgb(rgb[i], rgb[i + 1], rgb[i + 2]));
  return png;
}

namespace {

// `manager` must stay the first member: libjpeg hands back a pointer to it, and JumpOnJpegError
// casts that to the whole struct.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return to the library.
void JumpOnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// libjpeg's errors jump back here; the rows go into `rgb`, made before the jump can come.
bool DecodeJpeg(const std::vector<std::byte>& bytes, JpegFile* jpeg, std::vector<std::uint8_t>* rgb) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  // Comes after jpeg_std_error, which fills in all the handlers and would overwrite this one.
  errors.manager.error_exit = JumpOnJpegError;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  jpeg->components = info.num_components;
  jpeg->densityUnit = info.density_unit;
  jpeg->xDensity = info.X_density;
  jpeg->yDensity = info.Y_density;
  // Must stand between reading the header, which sets a default, and starting. Grey files then
  // also give three bytes a pixel, as the row arithmetic below expects.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  jpeg->picture.width = static_cast<int>(info.output_width);
  jpeg->picture.height = static_cast<int>(info.output_height);
  rgb->resize(static_cast<std::size_t>(info.output_width) * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the target row is worked out anew each
    // turn.
    JSAMPROW row = rgb->data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::optional<JpegFile> ReadJpeg(const std::filesystem::path& file) {
  const std::optional<std::vector<std::byte>> bytes = ReadFileBytes(file);
  if (!bytes || bytes->empty()) return std::nullopt;
  JpegFile jpeg;
  std::vector<std::uint8_t> rgb;
  if (!DecodeJpeg(*bytes, &jpeg, &rgb)) return std::nullopt;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) jpeg.picture.pixels.push_back(Rgb(rgb[i], rgb[i + 1], rgb[i + 2]));
  return jpeg;
}

// Averages the absolute difference over all channel values: two pixels that differ only by 6 in
// one red give 6 / 6 = 1. Pictures of unequal size, or empty ones, give infinity, which fails any
// upper bound.
double MeanSampleDifference(const Picture& expected, const Picture& actual) {
  if (expected.width != actual.width || expected.height != actual.height || expected.pixels.empty() ||
      expected.pixels.size() != actual.pixels.size()) {
    return std::numeric_limits<double>::infinity();
  }
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    for (int shift : {16, 8, 0}) {
      const int a = static_cast<int>((expected.pixels[i] >> shift) & 0xFF);
      const int b = static_cast<int>((actual.pixels[i] >> shift) & 0xFF);
      total += static_cast<std::uint64_t>(a > b ? a - b : b - a);
    }
  }
  return static_cast<double>(total) / (3.0 * static_cast<double>(expected.pixels.size()));
}

// One entry per directory, in file order. A page that fails discards those before it, so a caller
// never gets part of a file.
std::vector<TiffPage> ReadTiff(const std::filesystem::path& file) {
  struct Closer {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
  };
  // The deleter closes the file on the early returns too.
  const std::unique_ptr<TIFF, Closer> tiff(TIFFOpen(file.c_str(), "r"));
  std::vector<TiffPage> pages;
  if (!tiff) return pages;
  do {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, photometric = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric)) {
      return {};
    }
    std::vector<std::uint32_t> abgr(static_cast<std::size_t>(width) * height);
    // The top-left orientation puts the first row on top; libtiff's plain RGBA call starts at the
    // bottom. Red is in the low byte here, hence the TIFFGet macros before Rgb.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, abgr.data(), ORIENTATION_TOPLEFT, 0)) return {};
    TiffPage page{bits, samples, photometric, {static_cast<int>(width), static_cast<int>(height), {}}};
    for (const std::uint32_t p : abgr) page.picture.pixels.push_back(Rgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
    // TIFFOpen has already read the first directory, so moving on comes after each page.
    pages.push_back(std::move(page));
  } while (TIFFReadDirectory(tiff.get()));
  return pages;
}

::testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual) {
  // Sizes are compared first because the loops use the expected size to index both pictures.
  if (expected.width != actual.width || expected.height != actual.height) {
    return ::testing::AssertionFailure() << "size " << actual.width << " x " << actual.height << ", expected "
                                         << expected.width << " x " << expected.height;
  }
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (expected.At(x, y) != actual.At(x, y)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << actual.At(x, y)
                                             << ", expected 0x" << expected.At(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace Pictavo::Test::EndToEnd
