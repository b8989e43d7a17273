#pragma once
// The records and values of TWAIN's three ways of moving an image from the source to the
// application: native (a DIB in one global block), buffered memory (strips or tiles into
// buffers the application lends), and file (the source writes a file the application names).
// Packed to 2 bytes like every TWAIN record; TW_MEMREF and TW_HANDLE are the handle types of
// twain_records.h, so these records follow them on every width.
#include <cstddef>
#include <cstdint>

#include "protocol/twain_records.h"

namespace Pictavo {

#pragma pack(push, 2)

// DAT_SETUPMEMXFER: the buffer sizes the source takes, in bytes.
struct TDCSetupMemXfer {
  TW_UINT32 MinBufSize;
  TW_UINT32 MaxBufSize;
  TW_UINT32 Preferred;
};
using PDCSetupMemXfer = TDCSetupMemXfer*;

// TW_MEMORY: a buffer and who owns it (TWMF_*); TheMem is a pointer or a global memory handle.
struct TDCMemory {
  TW_UINT32 Flags;
  TW_UINT32 Length;
  TW_MEMREF TheMem;
};
using PDCMemory = TDCMemory*;

// DAT_IMAGEMEMXFER: one strip or tile, at (XOffset, YOffset) of the image, Columns by Rows
// pixels, each row BytesPerRow bytes (padding included); BytesWritten of Memory hold it.
struct TDCImageMemXfer {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow;
  TW_UINT32 Columns;
  TW_UINT32 Rows;
  TW_UINT32 XOffset;
  TW_UINT32 YOffset;
  TW_UINT32 BytesWritten;
  TDCMemory Memory;
};
using PDCImageMemXfer = TDCImageMemXfer*;

// DAT_SETUPFILEXFER: the file the source writes the next page to, and its format (TWFF_*).
struct TDCSetupFileXfer {
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;  // Macintosh only; 0 elsewhere
};
using PDCSetupFileXfer = TDCSetupFileXfer*;

// DAT_PALETTE8: the colours of a TWPT_PALETTE image that is not a DIB (memory and file
// transfers).
struct TDCElement8 {
  TW_UINT8 Index;
  TW_UINT8 Channel1;
  TW_UINT8 Channel2;
  TW_UINT8 Channel3;
};
struct TDCPalette8 {
  TW_UINT16 NumColors;
  TW_UINT16 PaletteType;  // TWPA_*
  TDCElement8 Colors[256];
};
using PDCPalette8 = TDCPalette8*;

#pragma pack(pop)

static_assert(sizeof(TDCSetupMemXfer) == 12);
static_assert(offsetof(TDCMemory, TheMem) == 8);
static_assert(sizeof(TDCMemory) == 8 + sizeof(TW_MEMREF));
static_assert(offsetof(TDCImageMemXfer, BytesPerRow) == 2);
static_assert(offsetof(TDCImageMemXfer, BytesWritten) == 22);
static_assert(offsetof(TDCImageMemXfer, Memory) == 26);
static_assert(sizeof(TDCImageMemXfer) == 26 + sizeof(TDCMemory));
static_assert(sizeof(TDCSetupFileXfer) == 260);
static_assert(sizeof(TDCPalette8) == 1028);

// ---- TW_MEMORY flags -------------------------------------------------------------------
constexpr TW_UINT32 TWMF_APPOWNS = 0x0001;
constexpr TW_UINT32 TWMF_DSMOWNS = 0x0002;
constexpr TW_UINT32 TWMF_DSOWNS = 0x0004;
constexpr TW_UINT32 TWMF_POINTER = 0x0008;
constexpr TW_UINT32 TWMF_HANDLE = 0x0010;

// A TW_MEMORY with TWMF_HANDLE carries a global memory handle in TheMem.
#if defined(_WIN32)
inline TW_MEMREF MemRefOfHandle(HGLOBAL handle) { return reinterpret_cast<TW_MEMREF>(handle); }
inline HGLOBAL HandleOfMemRef(TW_MEMREF memory) { return reinterpret_cast<HGLOBAL>(memory); }
#else
inline TW_MEMREF MemRefOfHandle(HGLOBAL handle) { return reinterpret_cast<TW_MEMREF>(static_cast<std::uintptr_t>(handle)); }
inline HGLOBAL HandleOfMemRef(TW_MEMREF memory) { return static_cast<HGLOBAL>(reinterpret_cast<std::uintptr_t>(memory)); }
#endif

// ---- ICAP_COMPRESSION values (TWCP_NONE is in twain_records.h) --------------------------
constexpr TW_UINT16 TWCP_PACKBITS = 1;
constexpr TW_UINT16 TWCP_GROUP31D = 2;
constexpr TW_UINT16 TWCP_GROUP31DEOL = 3;
constexpr TW_UINT16 TWCP_GROUP32D = 4;
constexpr TW_UINT16 TWCP_GROUP4 = 5;
constexpr TW_UINT16 TWCP_JPEG = 6;
constexpr TW_UINT16 TWCP_LZW = 7;
constexpr TW_UINT16 TWCP_JBIG = 8;
constexpr TW_UINT16 TWCP_PNG = 9;

// ---- ICAP_IMAGEFILEFORMAT values -------------------------------------------------------
constexpr TW_UINT16 TWFF_TIFF = 0;
constexpr TW_UINT16 TWFF_PICT = 1;
constexpr TW_UINT16 TWFF_BMP = 2;
constexpr TW_UINT16 TWFF_XBM = 3;
constexpr TW_UINT16 TWFF_JFIF = 4;
constexpr TW_UINT16 TWFF_FPX = 5;
constexpr TW_UINT16 TWFF_TIFFMULTI = 6;
constexpr TW_UINT16 TWFF_PNG = 7;
constexpr TW_UINT16 TWFF_SPIFF = 8;
constexpr TW_UINT16 TWFF_EXIF = 9;
constexpr TW_UINT16 TWFF_PDF = 10;

// ---- TW_PALETTE8 types -----------------------------------------------------------------
constexpr TW_UINT16 TWPA_RGB = 0;
constexpr TW_UINT16 TWPA_GRAY = 1;
constexpr TW_UINT16 TWPA_CMY = 2;

}  // namespace Pictavo
