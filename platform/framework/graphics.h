#pragma once
// TBitmap: a device bitmap and its palette. It owns the handles it is given and releases the
// ones they replace, and releases what it holds when it is freed.
#include <string>
#include <string_view>

#include "platform/framework/classes.h"
#include "platform/win32.h"

class TBitmap : public TObject {
 public:
  TBitmap() = default;
  std::string_view ClassName() const override { return "TBitmap"; }

  HBITMAP Handle() const { return FHandle; }
  void SetHandle(HBITMAP bitmap);      // takes ownership; deletes the previous bitmap
  HPALETTE Palette() const { return FPalette; }
  void SetPalette(HPALETTE palette);   // takes ownership; deletes the previous palette
  int Width() const;                   // 0 while empty
  int Height() const;
  bool Empty() const { return FHandle == 0; }
  // Writes a .bmp file: 1 bit for a monochrome bitmap, 24 bits otherwise. Raises Exception on
  // an empty bitmap or a file that cannot be written.
  void SaveToFile(const std::string& fileName) const;

 protected:
  ~TBitmap() override;

 private:
  HBITMAP FHandle = 0;
  HPALETTE FPalette = 0;
};
