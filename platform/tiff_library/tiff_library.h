#pragma once
// libtiff's functions through one table. On Linux the shared library is loaded when a TIFF is
// first written or decoded: libtiff and its codec libraries (WebP, Zstandard, LZMA, LERC, JBIG,
// libdeflate) are seven shared objects, and their start-up relocations, that a run writing a
// PNG never needs. On Windows libtiff is a static build linked into the program.
#include <tiffio.h>

namespace Pictavo {

// The functions used, each by its name without the "TIFF" prefix: TiffLibrary().SetField(...).
#define PICTAVO_TIFF_FUNCTIONS(X)                                                                  \
  X(ClientOpen) X(Close) X(DefaultStripSize) X(FdOpen) X(Flush) X(GetField) X(GetFieldDefaulted) \
  X(IsCODECConfigured) X(IsTiled) X(Open) X(RawStripSize) X(ReadRawStrip) X(ReadRGBAImageOriented)    \
  X(ReadScanline) X(ScanlineSize) X(SetErrorHandler) X(SetField) X(SetWarningHandler) X(WriteDirectory) \
  X(WriteRawStrip) X(WriteScanline)

struct TTiffFunctions {
#define PICTAVO_TIFF_MEMBER(name) decltype(&::TIFF##name) name = nullptr;
  PICTAVO_TIFF_FUNCTIONS(PICTAVO_TIFF_MEMBER)
#undef PICTAVO_TIFF_MEMBER
};

// The table, libtiff loaded on the first call; throws std::runtime_error naming the library
// when it cannot be loaded or lacks one of the functions.
const TTiffFunctions& TiffLibrary();

}  // namespace Pictavo
