#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Owns libpng's write and info structures.
class TPngWriter {
 public:
  TPngWriter() : FPng(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
    if (FPng != nullptr) FInfo = png_create_info_struct(FPng);
  }
  ~TPngWriter() { png_destroy_write_struct(&FPng, FInfo != nullptr ? &FInfo : nullptr); }
  TPngWriter(const TPngWriter&) = delete;
  TPngWriter& operator=(const TPngWriter&) = delete;
  bool Ready() const { return FPng != nullptr && FInfo != nullptr; }
  png_structp Png() const { return FPng; }
  png_infop Info() const { return FInfo; }

 private:
  png_structp FPng;
  png_infop FInfo = nullptr;
};

std::uint8_t Red(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 16); }
std::uint8_t Green(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 8); }
std::uint8_t Blue(std::uint32_t c) { return static_cast<std::uint8_t>(c); }

// The rows to write, prepared before libpng starts, so that nothing below its setjmp point
// owns memory that a longjmp would leak.
std::vector<std::vector<png_byte>> Rows(const pictavo::ide::TGlyph& glyph, bool palette) {
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(glyph.Height));
  for (int y = 0; y < glyph.Height; ++y) {
    auto& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < glyph.Width; ++x) {
      if (palette) {
        row.push_back(static_cast<png_byte>(glyph.PixelIndex(x, y)));
      } else {
        const std::uint32_t c = glyph.Pixel(x, y);
        row.insert(row.end(), {Red(c), Green(c), Blue(c)});
      }
    }
  }
  return rows;
}

}  // namespace

bool WriteGlyphPng(const pictavo::ide::TGlyph& glyph, const std::string& fileName, std::string& error) {
  // A palette image needs every index inside the colour table; a glyph whose short table leaves
  // some out (they show black) is written as RGB instead.
  bool palette = glyph.BitCount <= 8 && glyph.Colors <= PNG_MAX_PALETTE_LENGTH;
  for (int y = 0; palette && y < glyph.Height; ++y) {
    for (int x = 0; palette && x < glyph.Width; ++x) palette = glyph.PixelIndex(x, y) < glyph.Colors;
  }
  std::vector<std::vector<png_byte>> rows = Rows(glyph, palette);
  std::vector<png_bytep> rowPointers;
  for (auto& row : rows) rowPointers.push_back(row.data());
  std::vector<png_color> colors;
  for (int i = 0; palette && i < glyph.Colors; ++i) {
    const std::uint32_t c = glyph.TableColor(i);
    colors.push_back({Red(c), Green(c), Blue(c)});
  }

  std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(fileName.c_str(), "wb"));
  if (!file) {
    error = "cannot create " + fileName;
    return false;
  }
  TPngWriter writer;
  if (!writer.Ready()) {
    error = "libpng could not start";
    return false;
  }
  if (setjmp(png_jmpbuf(writer.Png())) != 0) {
    error = "libpng failed writing " + fileName;
    return false;
  }
  png_init_io(writer.Png(), file.get());
  png_set_IHDR(writer.Png(), writer.Info(), static_cast<png_uint_32>(glyph.Width),
               static_cast<png_uint_32>(glyph.Height), 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(writer.Png(), writer.Info(), colors.data(), static_cast<int>(colors.size()));
  png_write_info(writer.Png(), writer.Info());
  png_write_image(writer.Png(), rowPointers.data());
  png_write_end(writer.Png(), writer.Info());
  if (std::fclose(file.release()) != 0) {
    error = "cannot write " + fileName;
    return false;
  }
  return true;
}
