#pragma once
// The paper sizes of ICAP_SUPPORTEDSIZES that a document scan asks for, with their sizes in
// inches (portrait: width across the feeder, height along it). TWSS_NONE has no size: the
// frame decides.
#include <span>

#include "protocol/twain_records.h"

namespace Pictavo {

struct TPaperSize {
  TW_UINT16 Twss;
  double WidthInches;
  double HeightInches;
};

namespace paper_sizes_detail {
constexpr double Millimetres(double mm) { return mm / 25.4; }
}  // namespace paper_sizes_detail

inline constexpr TPaperSize kPaperSizes[] = {
    {TWSS_A4, paper_sizes_detail::Millimetres(210), paper_sizes_detail::Millimetres(297)},
    {TWSS_USLETTER, 8.5, 11.0},
    {TWSS_USLEGAL, 8.5, 14.0},
    {TWSS_A5, paper_sizes_detail::Millimetres(148), paper_sizes_detail::Millimetres(210)},
    {TWSS_A3, paper_sizes_detail::Millimetres(297), paper_sizes_detail::Millimetres(420)},
    {TWSS_ISOB5, paper_sizes_detail::Millimetres(176), paper_sizes_detail::Millimetres(250)},
    {TWSS_JISB5, paper_sizes_detail::Millimetres(182), paper_sizes_detail::Millimetres(257)},
};

// The size of that TWSS value, or null (TWSS_NONE and the sizes not listed).
constexpr const TPaperSize* FindPaperSize(TW_UINT16 twss) {
  for (const TPaperSize& size : kPaperSizes) {
    if (size.Twss == twss) return &size;
  }
  return nullptr;
}

}  // namespace Pictavo
