#pragma once
// TBitmap: a device bitmap and its palette. It owns the handles it is given and releases the
// ones they replace, and releases what it holds when it is freed.
#include <string>
#include <string_view>

#include "platform/framework/classes.h"
#include "platform/framework/sysutils.h"
#include "platform/win32.h"

using EInvalidGraphic = TExceptionClass<Exception, "EInvalidGraphic">;

class TBitmap : public TObject {
 public:
  TBitmap() = default;
  std::string_view ClassName() const override { return "TBitmap"; }

  HBITMAP Handle() const { return FHandle; }
  // Takes ownership and deletes the previous bitmap; the same handle again changes nothing.
  // A handle that is not a bitmap raises EInvalidGraphic, and nothing changes hands.
  void SetHandle(HBITMAP bitmap);
  HPALETTE Palette() const { return FPalette; }
  void SetPalette(HPALETTE palette);   // the same, for the palette (not checked)
  int Width() const;                   // 0 while empty
  int Height() const;
  bool Empty() const { return FHandle == 0; }
  // Writes a .bmp file: 1 bit for a monochrome bitmap, 24 bits otherwise, rows bottom-up.
  // Raises EInvalidGraphic for an empty bitmap, EFCreateError / EStreamError for a file that
  // cannot be created or written.
  void SaveToFile(const std::string& fileName) const;

 protected:
  ~TBitmap() override;

 private:
  HBITMAP FHandle = 0;
  HPALETTE FPalette = 0;
};
