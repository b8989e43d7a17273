#include "twain/jpeg_to_dib.h"

#if defined(_WIN32)

namespace Pictavo {

bool JpegDecoderAvailable() { return false; }
HGLOBAL JpegToDib(std::span<const std::uint8_t>, std::uint64_t) { return HGLOBAL{}; }

}  // namespace Pictavo

#else

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "platform/pixel_runs.h"
#include "twain/dib_block.h"

namespace Pictavo {
namespace {

// A broken stream ends the decoding by an exception, caught below, instead of libjpeg's exit
// (libjpeg's own frames are built with unwind tables on every platform this build targets).
struct TJpegError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(j_common_ptr) { throw TJpegError("JPEG"); }
void Silent(j_common_ptr, int) {}  // warnings (a stream cut short, say) are judged by the result

struct TDecompressor {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  TDecompressor() {
    info.err = jpeg_std_error(&errors);
    errors.error_exit = Fail;
    errors.emit_message = Silent;
    jpeg_create_decompress(&info);
  }
  ~TDecompressor() { jpeg_destroy_decompress(&info); }
  TDecompressor(const TDecompressor&) = delete;
  TDecompressor& operator=(const TDecompressor&) = delete;
};

std::int32_t PelsPerMeter(const jpeg_decompress_struct& info, unsigned density) {
  if (density == 0) return 0;
  if (info.density_unit == 1) return static_cast<std::int32_t>(density / 0.0254 + 0.5);  // per inch
  if (info.density_unit == 2) return static_cast<std::int32_t>(density * 100.0 + 0.5);   // per centimetre
  return 0;  // an aspect ratio only
}

}  // namespace

bool JpegDecoderAvailable() { return true; }

HGLOBAL JpegToDib(std::span<const std::uint8_t> jpeg, std::uint64_t mostBytes) {
  if (jpeg.empty()) return HGLOBAL{};
  try {
    TDecompressor d;
    jpeg_mem_src(&d.info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return HGLOBAL{};
    const bool grey = d.info.num_components == 1;
    d.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    Dib::InfoHeader header;
    header.width = static_cast<std::int32_t>(d.info.image_width);
    header.height = static_cast<std::int32_t>(d.info.image_height);
    header.bitCount = grey ? 8 : 24;
    header.xPelsPerMeter = PelsPerMeter(d.info, d.info.X_density);
    header.yPelsPerMeter = PelsPerMeter(d.info, d.info.Y_density);
    // The declared size decides nothing before it is held against the bound.
    if (header.width <= 0 || header.height <= 0 || Dib::PackedSize(header) > mostBytes) return HGLOBAL{};
    std::array<std::uint32_t, 256> ramp{};
    for (std::uint32_t i = 0; i < 256; ++i) ramp[i] = i << 16 | i << 8 | i;
    jpeg_start_decompress(&d.info);
    const std::size_t width = d.info.output_width;
    std::vector<JSAMPLE> scanline(width * static_cast<std::size_t>(d.info.output_components));
    const HGLOBAL dib = MakeDibBlock(header, mostBytes, grey ? std::span<const std::uint32_t>(ramp) : std::span<const std::uint32_t>(),
                                     [&](std::uint32_t, std::uint8_t* out) {
                                       JSAMPROW row = scanline.data();
                                       if (jpeg_read_scanlines(&d.info, &row, 1) != 1) return false;
                                       if (grey) {
                                         std::copy(scanline.begin(), scanline.end(), out);
                                         return true;
                                       }
                                       Pixels::SwapRedAndBlue(out, scanline.data(), width);  // RGB to the DIB's BGR
                                       return true;
                                     });
    // Every row came, so the stream is whole; what follows its end is not looked at.
    if (dib) jpeg_abort_decompress(&d.info);
    return dib;
  } catch (const TJpegError&) {
    return HGLOBAL{};
  }
}

}  // namespace Pictavo

#endif
