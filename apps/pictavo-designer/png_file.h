#pragma once
// Writes a glyph as a PNG file: a palette image for glyphs of 8 bits or fewer, so the
// colour table survives, an RGB image otherwise.
#include <string>

#include "platform/ide/glyph.h"

// False, with the reason in `error`, when the file cannot be written.
bool WriteGlyphPng(const Pictavo::Ide::TGlyph& glyph, const std::string& fileName, std::string& error);
