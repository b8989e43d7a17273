#pragma once
// The acquisition settings' enumerations (one byte each, members in ordinal order from 0), the
// component's published types: the engine reads and sends them through their tables
// (protocol/setting_tables.h).
#include <cstdint>

namespace Pictavo {

// Ordinal 0: the value could not be read. The Default member (and bdrNone) leaves the source's
// own value alone and is never sent. The Unknown member is what a read gives for a TWAIN value
// outside the setting's table. The members after it are explicit values.
enum TPctBoolean : std::uint8_t { pctbNotSupported, pctbDefault, pctbTrue, pctbFalse };
enum TPctLightPath : std::uint8_t { lpNotSupported, lpDefault, lpUnknown, lpReflective, lpTransmissive };
enum TPctPixelType : std::uint8_t { ptNotSupported, ptDefault, ptUnknown, ptBW, ptGray, ptRGB, ptPalette };
enum TPctOrientation : std::uint8_t {
  orNotSupported, orDefault, orUnknown, orRot0, orRot90, orRot180, orRot270, orPortrait, orLandscape
};
enum TPctPixelFlavor : std::uint8_t { pfNotSupported, pfDefault, pfUnknown, pfChocolate, pfVanilla };
enum TPctUnits : std::uint8_t {
  pctuNotSupported, pctuDefault, pctuUnknown, pctuInches, pctuCentimeters, pctuPicas, pctuPoints, pctuTwips,
  pctuPixels
};
enum TBitDepth : std::uint8_t {
  bdNotSupported, bdDefault, bdUnknown,
  bd1, bd2, bd3, bd4, bd5, bd6, bd7, bd8, bd9, bd10, bd11, bd12, bd13, bd14, bd15  // ordinal = bits + 2
};
enum TBDReduction : std::uint8_t {
  bdrNotSupported, bdrNone, bdrDefault, bdrUnknown, bdrThreshold, bdrHalftone, bdrCustHalftone, bdrDiffusion
};

// The transfer mechanism (ICAP_XFERMECH): the Default member leaves the source at its own,
// which TWAIN makes the native transfer.
enum TPctTransfer : std::uint8_t { xfNotSupported, xfDefault, xfUnknown, xfNative, xfFile, xfMemory };
// The compression of a memory transfer's strips (ICAP_COMPRESSION): none, JPEG (grey and
// colour), or CCITT Group 4 (black and white). Native transfers are never compressed.
enum TPctCompression : std::uint8_t { cpNotSupported, cpDefault, cpUnknown, cpNone, cpJpeg, cpGroup4 };
// CAP_DUPLEX, read only: whether the source scans both sides, and how.
enum TPctDuplex : std::uint8_t { dxNotSupported, dxDefault, dxUnknown, dxNone, dxOnePass, dxTwoPass };
// ICAP_SUPPORTEDSIZES: psNone asks for no paper size (the frame decides); B5 is ISO B5.
enum TPctPaperSize : std::uint8_t {
  psNotSupported, psDefault, psUnknown, psNone, psA4, psLetter, psLegal, psA5, psA3, psB5, psJisB5
};

static_assert(sizeof(TBitDepth) == 1 && bd15 == 17 && bdrDiffusion == 7 && orLandscape == 8 && pctuPixels == 8);

}  // namespace Pictavo
