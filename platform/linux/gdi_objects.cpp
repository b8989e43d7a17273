// The GDI object table and the device bitmap's pixel store.
#include "platform/linux/gdi_objects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/linux/win32_hooks.h"

namespace Pictavo::Gdi {

// ---- Bitmap ------------------------------------------------------------------------------

Bitmap::Bitmap(int width, int height, bool monochrome, bool uncleared)
    : width_(width),
      height_(height),
      monochrome_(monochrome),
      pixels_(static_cast<std::size_t>(RowBytes(width, monochrome)) * static_cast<std::size_t>(height),
              monochrome || !uncleared) {
  // The pixel store reports a failed allocation through its truth value, so it is turned here into
  // the exception that AddBitmap catches.
  if (!pixels_) throw std::bad_alloc();
}

// Monochrome rows round up to whole 16-bit words: width 17 gives (17 + 15) / 16 * 2 = 4 bytes,
// against 68 in colour. The result is 64-bit so that AddBitmap can compare it with its limit
// before anything is narrowed. The width must not be negative, as the cast would wrap it.
std::uint64_t Bitmap::RowBytes(int width, bool monochrome) noexcept {
  const auto pixels = static_cast<std::uint64_t>(width);
  return monochrome ? (pixels + 15) / 16 * 2 : pixels * 4;
}

// Fits: AddBitmap keeps every bitmap below kMaxBitmapBytes.
LONG Bitmap::WidthBytes() const noexcept { return static_cast<LONG>(RowBytes(width_, monochrome_)); }

// Coordinates are not checked here or in the other pixel methods; the caller keeps them inside the
// bitmap.
std::uint32_t Bitmap::Rgb(int x, int y) const noexcept {
  if (monochrome_) return Bit(x, y) ? kWhite : kBlack;
  return ColourRow(y)[x];
}

bool Bitmap::Bit(int x, int y) const noexcept {
  if (!monochrome_) return MonoBitOf(Rgb(x, y));
  // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
  return ((MonoRow(y)[x / 8] >> (7 - x % 8)) & 1) != 0;
}

void Bitmap::SetRgb(int x, int y, std::uint32_t rgb) noexcept {
  if (monochrome_) {
    // Colours are reduced by luminance: pure green (149) turns white, pure red (76) black.
    SetBit(x, y, MonoBitOf(rgb));
    return;
  }
  ColourRow(y)[x] = rgb & 0x00FFFFFF;
}

void Bitmap::SetBit(int x, int y, bool white) noexcept {
  // SetBit and SetRgb hand over to each other only for the other's format, so the calls cannot
  // loop.
  if (!monochrome_) {
    SetRgb(x, y, white ? kWhite : kBlack);
    return;
  }
  std::uint8_t& byte = MonoRow(y)[x / 8];
  const auto mask = static_cast<std::uint8_t>(0x80u >> (x % 8));
  byte = static_cast<std::uint8_t>(white ? (byte | mask) : (byte & ~mask));
}

void Bitmap::LoadDeviceBits(const std::byte* bits) noexcept {
  // The device format is the format kept: each row as it comes, the colour rows' top bytes
  // cleared as SetRgb clears them.
  const auto rowBytes = static_cast<std::size_t>(WidthBytes());
  for (int y = 0; y < height_; ++y) {
    const std::byte* row = bits + static_cast<std::size_t>(y) * rowBytes;
    if (monochrome_) {
      std::memcpy(MonoRow(y), row, rowBytes);
      continue;
    }
    std::uint32_t* colours = ColourRow(y);
    std::memcpy(colours, row, rowBytes);
    for (int x = 0; x < width_; ++x) colours[x] &= 0x00FFFFFF;
  }
}

// ---- Table -------------------------------------------------------------------------------

HGDIOBJ GdiTable::Add(GdiObject object) noexcept {
  if (next_ == std::numeric_limits<HGDIOBJ>::max()) return 0;  // never hand out a handle twice
  // Read before the move below empties the object.
  const bool bitmap = !object.stock && std::holds_alternative<Bitmap>(object.value);
  try {
    objects_.emplace(next_, std::move(object));
  } catch (const std::bad_alloc&) {
    return 0;  // out of memory: the GDI call fails
  }
  // Counted only once the insert has succeeded. A failed one leaves next_ as it was, since that
  // number was never handed out.
  if (bitmap) mostBitmaps_ = std::max(mostBitmaps_, ++liveBitmaps_);
  return next_++;
}

bool GdiTable::Remove(HGDIOBJ handle) {
  const auto found = objects_.find(handle);
  if (found == objects_.end()) return false;
  // Mirrors the count in Add, and must come before the erase, which invalidates the iterator.
  if (!found->second.stock && std::holds_alternative<Bitmap>(found->second.value)) --liveBitmaps_;
  objects_.erase(found);
  return true;
}

// With a peak of 5 and 2 alive now, this returns 5 and the next peak starts from 2.
std::size_t GdiTable::MostLiveBitmaps() noexcept { return std::exchange(mostBitmaps_, liveBitmaps_); }

// The pointer survives later Adds, as the map's elements do not move on a rehash, but not the
// object's removal.
GdiObject* GdiTable::Find(HGDIOBJ handle) {
  const auto found = objects_.find(handle);
  return found != objects_.end() ? &found->second : nullptr;
}

bool GdiTable::IsStock(HGDIOBJ handle) {
  const GdiObject* object = Find(handle);
  return object != nullptr && object->stock;
}

std::size_t GdiTable::LiveCount() const {
  std::size_t live = 0;
  for (const auto& [handle, object] : objects_) live += object.stock ? 0 : 1;
  return live;
}

namespace {
// The twenty static colours of the system palette, as the default palette holds them.
constexpr std::array<PALETTEENTRY, 20> kDefaultPaletteEntries{{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};
}  // namespace

HPALETTE GdiTable::DefaultPalette() {
  // Zero means not made yet; if Add fails it stays zero and the next call tries again.
  if (defaultPalette_ == 0) {
    Palette palette;
    palette.entries.assign(kDefaultPaletteEntries.begin(), kDefaultPaletteEntries.end());
    defaultPalette_ = Add(GdiObject{std::move(palette), true});
  }
  return defaultPalette_;
}

HBITMAP GdiTable::DefaultBitmap() {
  // Goes straight to Add, so failures requested with FailNextBitmaps do not touch it.
  if (defaultBitmap_ == 0) defaultBitmap_ = Add(GdiObject{Bitmap(1, 1, true), true});
  return defaultBitmap_;
}

// A palette counts its DCs while a bitmap names just one. Handles no longer in the table are
// skipped, and zeroing both makes a second call harmless.
void GdiTable::DeselectAll(DeviceContext& dc) {
  if (auto* palette = Find<Palette>(dc.palette)) --palette->selections;
  if (auto* bitmap = Find<Bitmap>(dc.bitmap)) bitmap->selectedIn = 0;
  dc.palette = 0;
  dc.bitmap = 0;
}

namespace {
std::mutex& GdiMutex() {
  static std::mutex mutex;
  return mutex;
}
GdiTable& Table() {
  static GdiTable table;
  return table;
}
}  // namespace

// The mutex is not recursive: a thread that holds one LockedGdi must not create another, or it
// deadlocks.
LockedGdi::LockedGdi() : lock_(GdiMutex()), table_(Table()) {}

namespace {
int bitmapFailuresToCome = 0;  // FailNextBitmaps; guarded by GdiMutex like the table
}  // namespace

HBITMAP AddBitmap(GdiTable& table, int width, int height, bool monochrome, bool uncleared) {
  // Tested before the size, so a call with a bad size also uses up one requested failure.
  if (bitmapFailuresToCome > 0) {
    --bitmapFailuresToCome;
    return 0;  // as GDI out of resources
  }
  if (width <= 0 || height <= 0) return 0;
  // Cannot overflow: even two maximal ints at 4 bytes a pixel stay below 2^64.
  const std::uint64_t bytes = Bitmap::RowBytes(width, monochrome) * static_cast<std::uint64_t>(height);
  if (bytes > kMaxBitmapBytes) return 0;
  try {
    return table.Add(GdiObject{Bitmap(width, height, monochrome, uncleared)});
  } catch (const std::bad_alloc&) {
    return 0;  // no room for the pixels: GDI fails the call
  }
}

bool MakesMonochrome(GdiTable& table, const DeviceContext& dc) {
  if (dc.kind != DeviceContext::Kind::Memory) return false;
  const Bitmap* selected = table.Find<Bitmap>(dc.bitmap);
  // A memory DC with no bitmap found counts as monochrome.
  return selected == nullptr || selected->Monochrome();
}

}  // namespace Pictavo::Gdi

namespace Pictavo::Win32 {

// The temporary lives to the end of the full expression, so the lock covers the whole count.
std::size_t LiveGdiObjects() { return Gdi::LockedGdi()->LiveCount(); }
std::size_t MostLiveBitmaps() { return Gdi::LockedGdi()->MostLiveBitmaps(); }

void FailNextBitmaps(int count) {
  const Gdi::LockedGdi lock;
  // Replaces what was left of an earlier request instead of adding to it.
  Gdi::bitmapFailuresToCome = count < 0 ? 0 : count;
}

}  // namespace Pictavo::Win32
