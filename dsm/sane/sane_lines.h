#pragma once
// One SANE scan line into one DIB row: samples reduced to 8 bits (16-bit ones, in the machine's
// byte order, keep their high byte), RGB turned to BGR, one channel of a three-pass scan put in
// its place, grey and lineart turned over where the DIB's zero is the other end of the scale.
// Each kind of line has a loop of its own, so that the compiler can work on many samples at once.
#include <sane/sane.h>

#include <cstdint>
#include <span>

namespace Pictavo::Dsm::Sane {

// `line` holds at least the pixels' bytes of one line of `p`; `row` at least one DIB row.
// `vanilla`: the DIB's zero is lightest (SANE's grey has zero darkest, its lineart one darkest).
void PutLine(std::span<std::uint8_t> row, const SANE_Parameters& p, const SANE_Byte* line, bool vanilla);

}  // namespace Pictavo::Dsm::Sane
