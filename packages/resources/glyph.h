#pragma once
// The palette glyph "TPICTAVO" and the application icon made from it.
#include "packages/resources/byte_writer.h"

namespace Pictavo::Resources {

constexpr int kGlyphSize = 24;
constexpr int kIconSize = 32;

// The glyph as a packed DIB: 24 x 24, 8 bits per pixel, a full 256-entry colour table,
// bottom-up rows. This is what a BITMAP resource holds.
TBytes GlyphDib();
// The same DIB as a .bmp file (with its 14-byte file header).
TBytes GlyphBmpFile();

// The icon image: 32 x 32, 8 bits, the glyph centred on a transparent ground.
TBytes IconImage();
// An .ico file holding IconImage(), for the Windows resource compiler.
TBytes IconFile();
// The RT_GROUP_ICON directory that names IconImage() as icon resource `iconId`.
TBytes IconGroup(std::uint16_t iconId);

}  // namespace Pictavo::Resources
