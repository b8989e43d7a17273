#include "apps/common/jpeg_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#if PICTAVO_JPEG
#include <jpeglib.h>
#include <csetjmp>
#endif

namespace Pictavo::Images {

#if PICTAVO_JPEG
namespace {

// libjpeg reports errors through error_exit, which must not return: it jumps back to the
// encoder's setjmp. The message is kept for the exception thrown there.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JumpOnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// What one encoding needs, made before libjpeg starts: after setjmp nothing with a
// destructor is made, and only these are touched.
struct JpegJob {
  const RasterImage* image;
  bool grey;
  int quality;
  std::uint16_t xDpi;
  std::uint16_t yDpi;
  std::uint8_t* row;  // one row of 8-bit samples: width (grey) or 3 x width (colour)
  std::uint8_t* scratch;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
};

// The samples of row y as libjpeg takes them: 8-bit grey, or RGB.
const std::uint8_t* JpegRow(const JpegJob& job, int y) {
  const RasterImage& image = *job.image;
  if (image.kind == RasterImage::Kind::Rgb) return image.Row(y, {job.scratch, image.RowBytes()});
  for (int x = 0; x < image.width; ++x) {
    const std::uint32_t colour = image.Pixel(x, y);
    if (job.grey) {
      job.row[x] = static_cast<std::uint8_t>(colour);  // a grey ramp: red = green = blue
    } else {
      job.row[x * 3] = static_cast<std::uint8_t>(colour >> 16);
      job.row[x * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
      job.row[x * 3 + 2] = static_cast<std::uint8_t>(colour);
    }
  }
  return job.row;
}

bool Encode(JpegJob* job, char* message) {
  jpeg_compress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JumpOnError;
  if (setjmp(errors.jump)) {
    std::memcpy(message, errors.message, sizeof(errors.message));
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &job->out, &job->outSize);
  const RasterImage& image = *job->image;
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = job->grey ? 1 : 3;
  info.in_color_space = job->grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, job->quality, TRUE);
  if (job->xDpi > 0 && job->yDpi > 0) {
    info.write_JFIF_header = TRUE;
    info.density_unit = 1;  // dots per inch
    info.X_density = job->xDpi;
    info.Y_density = job->yDpi;
  }
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < image.height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(JpegRow(*job, y));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// JFIF holds the density as a 16-bit whole number.
std::uint16_t JfifDensity(double dpi) {
  return static_cast<std::uint16_t>(std::clamp(std::lround(dpi), 0L, 65535L));
}

}  // namespace

bool JpegAvailable() { return true; }

std::vector<std::uint8_t> EncodeJpeg(const RasterImage& image, int quality) {
  if (image.width <= 0 || image.height <= 0 || image.width > JPEG_MAX_DIMENSION ||
      image.height > JPEG_MAX_DIMENSION) {
    throw std::runtime_error("a JPEG image holds 1 to " + std::to_string(JPEG_MAX_DIMENSION) + " pixels a side");
  }
  const bool grey = image.kind == RasterImage::Kind::Indexed && image.GreyRamp();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
  std::vector<std::uint8_t> scratch(image.RowBytes());
  JpegJob job{&image, grey, std::clamp(quality, 1, 100), JfifDensity(image.XDpi()), JfifDensity(image.YDpi()),
              row.data(), scratch.data()};
  char message[JMSG_LENGTH_MAX] = {};
  const bool encoded = Encode(&job, message);
  // libjpeg's memory destination is freed with free(), whether or not the encoding ended.
  const std::unique_ptr<unsigned char, decltype(&std::free)> owned(job.out, &std::free);
  if (!encoded) throw std::runtime_error(std::string("libjpeg failed: ") + message);
  return {job.out, job.out + job.outSize};
}

#else
bool JpegAvailable() { return false; }

std::vector<std::uint8_t> EncodeJpeg(const RasterImage&, int) {
  throw std::runtime_error("this build writes no JPEG (no libjpeg for Windows)");
}
#endif

void WriteJpeg(std::FILE* stream, const std::string& fileName, const RasterImage& image, int quality) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = EncodeJpeg(image, quality);
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot write " + fileName + ": " + e.what());
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    throw std::runtime_error("cannot write " + fileName + ": " + std::strerror(errno));
  }
}

}  // namespace Pictavo::Images
