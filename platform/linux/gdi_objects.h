#pragma once
// The GDI objects of the Linux stand-in and the one table that hands out their handles.
// Handles are 32-bit values from a range of their own, never reused, so a deleted or forged
// handle is simply not found. Every call takes the table's lock for its whole duration.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/linux/page_memory.h"
#include "platform/linux/win32_api.h"

namespace Pictavo::Gdi {

inline constexpr UINT kGdiError = 0xFFFFFFFF;  // GDI_ERROR
// Device bitmaps larger than this are refused as GDI refuses what it cannot allocate.
inline constexpr std::uint64_t kMaxBitmapBytes = std::uint64_t{1} << 30;

inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// Rec. 601 luminance of 0x00RRGGBB, 0..255.
constexpr unsigned Luminance(std::uint32_t rgb) noexcept {
  const unsigned red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  return (299 * red + 587 * green + 114 * blue) / 1000;
}
// How a colour lands in a monochrome bitmap: bright pixels become 1 (white).
constexpr bool MonoBitOf(std::uint32_t rgb) noexcept { return Luminance(rgb) >= 128; }

// A device bitmap: 32-bit BGRX pixels, or 1 bit per pixel (0 black, 1 white) in rows padded
// to 16 bits, as GDI keeps its device bitmaps. The constructor throws std::bad_alloc when there
// is no memory for the pixels.
class Bitmap {
 public:
  // A new bitmap is black. A colour bitmap whose every pixel its maker writes at once may come
  // `uncleared` (it holds anything until then), which spares a pass over a page's worth of memory;
  // monochrome bitmaps are always cleared, as their rows' padding bits are never written.
  Bitmap(int width, int height, bool monochrome, bool uncleared = false);
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  bool Monochrome() const noexcept { return monochrome_; }
  WORD BitsPixel() const noexcept { return monochrome_ ? 1 : 32; }
  LONG WidthBytes() const noexcept;  // bytes per device row
  static std::uint64_t RowBytes(int width, bool monochrome) noexcept;

  std::uint32_t Rgb(int x, int y) const noexcept;  // 0x00RRGGBB
  bool Bit(int x, int y) const noexcept;           // the monochrome value (colour: by luminance)
  void SetRgb(int x, int y, std::uint32_t rgb) noexcept;
  void SetBit(int x, int y, bool white) noexcept;
  // Initial bits in device format (rows of WidthBytes()).
  void LoadDeviceBits(const std::byte* bits) noexcept;

  // Row y (0 at the top) of a colour bitmap: Width() pixels 0x00RRGGBB, the top byte 0.
  std::uint32_t* ColourRow(int y) noexcept { return reinterpret_cast<std::uint32_t*>(Row(y)); }
  const std::uint32_t* ColourRow(int y) const noexcept { return reinterpret_cast<const std::uint32_t*>(Row(y)); }
  // Row y of a monochrome bitmap: WidthBytes() bytes, the leftmost pixel in the top bit.
  std::uint8_t* MonoRow(int y) noexcept { return reinterpret_cast<std::uint8_t*>(Row(y)); }
  const std::uint8_t* MonoRow(int y) const noexcept { return reinterpret_cast<const std::uint8_t*>(Row(y)); }

  HDC selectedIn = 0;  // the memory DC that holds it, or 0

 private:
  std::byte* Row(int y) const noexcept {
    return pixels_.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(WidthBytes());
  }

  int width_;
  int height_;
  bool monochrome_;
  Win32::Detail::PageMemory pixels_;  // zeroed (black); rows of WidthBytes(), row 0 at the top
};

struct Palette {
  std::vector<PALETTEENTRY> entries;
  int selections = 0;  // DCs it is selected into
};

struct DeviceContext {
  enum class Kind { Screen, Window, Memory };
  Kind kind = Kind::Screen;
  HWND window = 0;  // the window of a GetDC context
  HPALETTE palette = 0;
  HBITMAP bitmap = 0;  // memory contexts only
};

struct GdiObject {
  std::variant<Bitmap, Palette, DeviceContext> value;
  bool stock = false;  // shared by every DC; never deleted, not counted as live
};

class GdiTable {
 public:
  // Adds an object and gives its handle, or 0 when the handles ran out.
  HGDIOBJ Add(GdiObject object) noexcept;
  bool Remove(HGDIOBJ handle);
  GdiObject* Find(HGDIOBJ handle);
  template <class T>
  T* Find(HGDIOBJ handle) {
    GdiObject* object = Find(handle);
    return object != nullptr ? std::get_if<T>(&object->value) : nullptr;
  }
  bool IsStock(HGDIOBJ handle);
  std::size_t LiveCount() const;
  // The most bitmaps (stock ones aside) alive at once since the last call; counting then
  // starts again from those alive now.
  std::size_t MostLiveBitmaps() noexcept;

  // Stock objects, made on first use: the default palette selected into every new DC and
  // the 1x1 monochrome bitmap selected into every new memory DC.
  HPALETTE DefaultPalette();
  HBITMAP DefaultBitmap();

  // Drops what a DC has selected, as its deletion does.
  void DeselectAll(DeviceContext& dc);

 private:
  std::unordered_map<HGDIOBJ, GdiObject> objects_;
  HGDIOBJ next_ = 0x30000000;  // apart from the other handle kinds, to catch mix-ups
  HPALETTE defaultPalette_ = 0;
  HBITMAP defaultBitmap_ = 0;
  std::size_t liveBitmaps_ = 0;
  std::size_t mostBitmaps_ = 0;
};

// The table with its lock held for as long as this lives.
class LockedGdi {
 public:
  LockedGdi();
  GdiTable* operator->() noexcept { return &table_; }
  GdiTable& operator*() noexcept { return table_; }

 private:
  std::lock_guard<std::mutex> lock_;
  GdiTable& table_;
};

// Adds a new bitmap of the given format when its size is sane; 0 otherwise.
// `uncleared` as for Bitmap.
HBITMAP AddBitmap(GdiTable& table, int width, int height, bool monochrome, bool uncleared = false);

// Whether bitmaps made for this DC are monochrome: a memory DC takes the format of the
// bitmap selected into it (a new one holds the 1x1 monochrome stock bitmap), as in GDI.
bool MakesMonochrome(GdiTable& table, const DeviceContext& dc);

}  // namespace Pictavo::Gdi
