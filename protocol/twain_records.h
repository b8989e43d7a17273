/*
 * Gives the protocol code one binary vocabulary for talking to TWAIN managers and sources:
 * fixed-width types, packed records, function types and numeric codes. A call names its operation
 * by data group, data argument type and message, passes the matching record through pData, and is
 * answered with a return code. Capability values take one step more: the record holds a handle to
 * a container, and the container's item type says how to read its bytes. Static assertions after
 * the records turn a change of layout into a compile error.
 */
#pragma once
// TWAIN's records, codes and entry point, declared from the TWAIN standard's published
// values. Records are packed to 2 bytes, little-endian, exactly as the Data Source Manager
// and the sources lay them out, on 32 and 64-bit Windows and on Linux alike: handles and
// memory references are as wide as a pointer, so on 64 bits a record that holds one is wider.
#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

#if defined(_WIN32)
// On 32-bit Windows the callee pops the arguments under __stdcall, so a function pointer declared
// without it would unbalance the stack. 64-bit Windows ignores the keyword.
#define TWAIN_CALL __stdcall
#else
#define TWAIN_CALL
#endif

namespace Pictavo {

using TW_INT8 = std::int8_t;
using TW_INT16 = std::int16_t;
using TW_INT32 = std::int32_t;
using TW_UINT8 = std::uint8_t;
using TW_UINT16 = std::uint16_t;
using TW_UINT32 = std::uint32_t;
using TW_BOOL = std::uint16_t;
using TW_HANDLE = HANDLE;  // a memory handle, as wide as a pointer (Win32's HANDLE; a table value on Linux)
using TW_MEMREF = void*;
using TW_UINTPTR = std::uintptr_t;
using TW_STR32 = char[34];  // 33 characters and a terminating zero
using TW_STR64 = char[66];
using TW_STR128 = char[130];
using TW_STR255 = char[256];

// The text length without the terminator: index 33 of a TW_STR32 is the last one and is left for
// the zero.
constexpr std::size_t TW_STR32_CHARS = 33;

#pragma pack(push, 2)

// A fixed-point number, Whole + Frac / 65536. Frac is unsigned and always adds, so negative
// numbers round Whole down: -1.25 is Whole -2, Frac 49152.
struct TTWFix32 {
  TW_INT16 Whole;
  TW_UINT16 Frac;
};
using PTWFix32 = TTWFix32*;

// Four edges, not an origin and a size: the width is Right - Left. A letter page in inches from
// the corner has Right 8.5 (Whole 8, Frac 32768) and Bottom 11.
struct TDCFrame {
  TTWFix32 Left;
  TTWFix32 Top;
  TTWFix32 Right;
  TTWFix32 Bottom;
};
using PDCFrame = TDCFrame*;

struct TDCVersion {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
};
using PDCVersion = TDCVersion*;

// Names an application or a source; the entry point takes one for the origin and one for the
// destination. Packing puts SupportedGroups at offset 50, where natural alignment would move it to
// 52.
struct TDCIdentity {
  TW_UINT32 Id;
  TDCVersion Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  // Holds DG_* and DF_* bits together: control, image and DF_APP2 make 0x20000003.
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};
using PDCIdentity = TDCIdentity*;

// The values are not in this record: ConType (TWON_*) says which container structure the block
// behind hContainer holds, and the block must be locked before it is read.
struct TTWCapability {
  TW_UINT16 Cap;
  TW_UINT16 ConType;
  TW_HANDLE hContainer;
};
using PTWCapability = TTWCapability*;

struct TTWOneValue {
  TW_UINT16 ItemType;
  // A 32-bit slot whatever ItemType is, so narrow it to that type before use: a TWTY_INT16 of -1
  // may be stored as 0x0000FFFF, which reads as 65535 if taken whole.
  TW_UINT32 Item;
};
using PTWOneValue = TTWOneValue*;

// A header with a variable tail. The block needs offsetof(ItemList) plus NumItems times the item
// size: three TWTY_UINT16 items take 14 + 6 = 20 bytes. sizeof is 16, as it counts the one-byte
// placeholder and padding, so it is no base for that sum.
struct TTWEnumeration {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  // A zero-based position in ItemList, not a value; it has to be below NumItems before it is used
  // to index.
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  TW_UINT8 ItemList[1];  // NumItems items of ItemType follow
};
using PTWEnumeration = TTWEnumeration*;

// Stands for MinValue, MinValue + StepSize and so on up to MaxValue: 100 to 600 by 100 is six
// values. The fields are raw 32-bit slots to be read as ItemType. Compared raw, TWTY_FIX32 values
// sort wrongly: 8.5 is 0x80000008 and 9 is 0x00000009.
struct TTWRange {
  TW_UINT16 ItemType;
  TW_UINT32 MinValue;
  TW_UINT32 MaxValue;
  // Must be checked for zero before a count of steps is divided by it.
  TW_UINT32 StepSize;
  TW_UINT32 DefaultValue;
  TW_UINT32 CurrentValue;
};
using PTWRange = TTWRange*;

// A plain list with no current or default item, so its items start at offset 6: five TWTY_UINT16
// items take 6 + 10 = 16 bytes.
struct TTWArray {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT8 ItemList[1];  // NumItems items of ItemType follow
};
using PTWArray = TTWArray*;

struct TDCUserInterface {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
};
using PDCUserInterface = TDCUserInterface*;

struct TDCPendingXfers {
  // Unsigned, so the "unknown number" answer of -1 arrives as 65535 and must not be taken for a
  // real count. StateAfter only asks whether it is zero.
  TW_UINT16 Count;
  TW_UINT32 EOJ;  // Reserved in TWAIN 1.x
};
using PDCPendingXfers = TDCPendingXfers*;

struct TDCImageInfo {
  TTWFix32 XResolution;
  TTWFix32 YResolution;
  // Signed because a source that cannot tell the size before scanning reports -1; test for that
  // before computing a buffer size.
  TW_INT32 ImageWidth;
  TW_INT32 ImageLength;
  TW_INT16 SamplesPerPixel;
  // Only the first SamplesPerPixel entries count: 8-bit RGB has three samples of 8, and
  // BitsPerPixel 24.
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
};
using PDCImageInfo = TDCImageInfo*;

struct TDCImageLayout {
  TDCFrame Frame;
  TW_UINT32 DocumentNumber;
  TW_UINT32 PageNumber;
  TW_UINT32 FrameNumber;
};
using PDCImageLayout = TDCImageLayout*;

struct TDCEvent {
  TW_MEMREF pEvent;  // the application's MSG record
  // How the source speaks up during event processing: MSG_XFERREADY here is the request that
  // StateAfterRequest turns into state 6.
  TW_UINT16 TWMessage;
};
using PDCEvent = TDCEvent*;

// Carries the TWCC_* reason behind a TWRC_FAILURE, fetched with DAT_STATUS and MSG_GET.
struct TDCStatus {
  TW_UINT16 ConditionCode;
  TW_UINT16 Reserved;
};
using PDCStatus = TDCStatus*;

// TW_CALLBACK (DAT_CALLBACK): the application's callback, a function of DSM_Entry's
// signature. RefCon is 32 bits here, whatever the width.
struct TTWCallback {
  // Kept as a plain pointer; a caller has to cast it to TDSMEntryProc, calling convention
  // included.
  TW_MEMREF CallBackProc;
  // Too narrow for a pointer on 64 bits; a key or index fits, an address would lose its upper
  // half.
  TW_UINT32 RefCon;
  TW_INT16 Message;
};
using PTWCallback = TTWCallback*;

// TW_CALLBACK2 (DAT_CALLBACK2): the same with a pointer-sized RefCon.
struct TTWCallback2 {
  TW_MEMREF CallBackProc;
  TW_UINTPTR RefCon;
  TW_INT16 Message;
};
using PTWCallback2 = TTWCallback2*;

using TDSMMemAllocate = TW_HANDLE(TWAIN_CALL*)(TW_UINT32 size);
using TDSMMemFree = void(TWAIN_CALL*)(TW_HANDLE handle);
using TDSMMemLock = TW_MEMREF(TWAIN_CALL*)(TW_HANDLE handle);
using TDSMMemUnlock = void(TWAIN_CALL*)(TW_HANDLE handle);
using TDSMEntryProc = TW_UINT16(TWAIN_CALL*)(TDCIdentity* pOrigin, TDCIdentity* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                            TW_UINT16 MSG, TW_MEMREF pData);

// TW_ENTRYPOINT (DAT_ENTRYPOINT): the manager's entry point and memory functions. Size is
// sizeof(TDCEntryPoint), set by whoever fills it in, so that the receiver can tell that the
// record it received is complete.
struct TDCEntryPoint {
  // 24 on 32 bits (4 + 5 * 4) and 44 on 64 bits (4 + 5 * 8).
  TW_UINT32 Size;
  TDSMEntryProc DSM_Entry;
  // TTwainMemory takes the four memory functions together or not at all, so that no block is
  // allocated by one side's functions and freed by another's.
  TDSMMemAllocate DSM_MemAllocate;
  TDSMMemFree DSM_MemFree;
  TDSMMemLock DSM_MemLock;
  TDSMMemUnlock DSM_MemUnlock;
};
using PDCEntryPoint = TDCEntryPoint*;

#pragma pack(pop)

// Layouts the Data Source Manager and every source rely on. kPtr is the width of a handle or
// a memory reference: 4 on 32-bit Windows, 8 on 64-bit Windows and 64-bit Linux.
namespace RecordLayout {
constexpr std::size_t kPtr = sizeof(void*);
// Checked first because the offsets below are computed from kPtr; a platform header with a
// narrower HANDLE would break them all.
static_assert(sizeof(TW_HANDLE) == kPtr && sizeof(TW_MEMREF) == kPtr && sizeof(TW_UINTPTR) == kPtr);
}  // namespace RecordLayout
static_assert(sizeof(TTWFix32) == 4);
static_assert(sizeof(TDCFrame) == 16);
static_assert(sizeof(TDCVersion) == 42);
// 4 + 42 + 2 + 2 + 4 + 3 * 34.
static_assert(sizeof(TDCIdentity) == 156);
static_assert(offsetof(TDCIdentity, ProtocolMajor) == 46);
static_assert(offsetof(TDCIdentity, SupportedGroups) == 50);
static_assert(offsetof(TDCIdentity, Manufacturer) == 54);
static_assert(offsetof(TDCIdentity, ProductFamily) == 88);
static_assert(offsetof(TDCIdentity, ProductName) == 122);
static_assert(sizeof(TTWOneValue) == 6);
static_assert(offsetof(TTWOneValue, Item) == 2);
static_assert(offsetof(TTWEnumeration, NumItems) == 2);
static_assert(offsetof(TTWEnumeration, CurrentIndex) == 6);
static_assert(offsetof(TTWEnumeration, DefaultIndex) == 10);
static_assert(offsetof(TTWEnumeration, ItemList) == 14);
static_assert(sizeof(TTWRange) == 22);
static_assert(offsetof(TTWRange, DefaultValue) == 14);
static_assert(offsetof(TTWRange, CurrentValue) == 18);
static_assert(offsetof(TTWArray, ItemList) == 6);
// Natural alignment would make this 8, with EOJ at offset 4 instead of 2.
static_assert(sizeof(TDCPendingXfers) == 6);
static_assert(sizeof(TDCStatus) == 4);
static_assert(sizeof(TDCImageInfo) == 42);
static_assert(offsetof(TDCImageInfo, BitsPerPixel) == 34);
static_assert(offsetof(TDCImageInfo, PixelType) == 38);
static_assert(sizeof(TDCImageLayout) == 28);
static_assert(offsetof(TDCImageLayout, DocumentNumber) == 16);
// The records with a handle or a pointer: packed to 2, so nothing pads before or after it.
static_assert(offsetof(TTWCapability, hContainer) == 4 && sizeof(TTWCapability) == 4 + RecordLayout::kPtr);
static_assert(offsetof(TDCUserInterface, hParent) == 4 && sizeof(TDCUserInterface) == 4 + RecordLayout::kPtr);
static_assert(offsetof(TDCEvent, TWMessage) == RecordLayout::kPtr && sizeof(TDCEvent) == RecordLayout::kPtr + 2);
static_assert(offsetof(TTWCallback, RefCon) == RecordLayout::kPtr && offsetof(TTWCallback, Message) == RecordLayout::kPtr + 4 &&
              sizeof(TTWCallback) == RecordLayout::kPtr + 6);
// The wider RefCon moves Message: on 64 bits it is at 16 here and at 12 in TTWCallback, so the two
// records cannot stand in for each other.
static_assert(offsetof(TTWCallback2, RefCon) == RecordLayout::kPtr &&
              offsetof(TTWCallback2, Message) == 2 * RecordLayout::kPtr && sizeof(TTWCallback2) == 2 * RecordLayout::kPtr + 2);
static_assert(offsetof(TDCEntryPoint, DSM_Entry) == 4 && offsetof(TDCEntryPoint, DSM_MemUnlock) == 4 + 4 * RecordLayout::kPtr &&
              sizeof(TDCEntryPoint) == 4 + 5 * RecordLayout::kPtr);

// ---- Data groups and identity flags --------------------------------------------------
constexpr TW_UINT32 DG_CONTROL = 0x0001;
constexpr TW_UINT32 DG_IMAGE = 0x0002;
constexpr TW_UINT32 DG_AUDIO = 0x0004;
// The DF_* flags sit in the high bits, clear of the DG_* groups, because both share
// SupportedGroups.
constexpr TW_UINT32 DF_DSM2 = 0x10000000;
constexpr TW_UINT32 DF_APP2 = 0x20000000;
constexpr TW_UINT32 DF_DS2 = 0x40000000;

// ---- Data argument types ---------------------------------------------------------------
constexpr TW_UINT16 DAT_NULL = 0x0000;
constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
constexpr TW_UINT16 DAT_EVENT = 0x0002;
constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
constexpr TW_UINT16 DAT_PARENT = 0x0004;
constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
constexpr TW_UINT16 DAT_SETUPMEMXFER = 0x0006;
constexpr TW_UINT16 DAT_SETUPFILEXFER = 0x0007;
constexpr TW_UINT16 DAT_STATUS = 0x0008;
constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
constexpr TW_UINT16 DAT_XFERGROUP = 0x000A;
constexpr TW_UINT16 DAT_CALLBACK = 0x0010;
constexpr TW_UINT16 DAT_CALLBACK2 = 0x0012;
// The same number as MSG_USERSELECT: a code has meaning only in its own argument of the call.
constexpr TW_UINT16 DAT_ENTRYPOINT = 0x0403;
// From here to DAT_PALETTE8 the types belong to DG_IMAGE; those above go with DG_CONTROL in the
// table of triplet rules.
constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
constexpr TW_UINT16 DAT_IMAGELAYOUT = 0x0102;
constexpr TW_UINT16 DAT_IMAGEMEMXFER = 0x0103;
constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x0104;
constexpr TW_UINT16 DAT_IMAGEFILEXFER = 0x0105;
constexpr TW_UINT16 DAT_PALETTE8 = 0x010A;

// ---- Messages --------------------------------------------------------------------------
constexpr TW_UINT16 MSG_NULL = 0x0000;
constexpr TW_UINT16 MSG_GET = 0x0001;
constexpr TW_UINT16 MSG_GETCURRENT = 0x0002;
constexpr TW_UINT16 MSG_GETDEFAULT = 0x0003;
constexpr TW_UINT16 MSG_GETFIRST = 0x0004;
constexpr TW_UINT16 MSG_GETNEXT = 0x0005;
constexpr TW_UINT16 MSG_SET = 0x0006;
constexpr TW_UINT16 MSG_RESET = 0x0007;
constexpr TW_UINT16 MSG_QUERYSUPPORT = 0x0008;
// This and the next three travel from the source to the application. Of them only MSG_XFERREADY
// changes the state kept by StateAfterRequest.
constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
constexpr TW_UINT16 MSG_CLOSEDSOK = 0x0103;
constexpr TW_UINT16 MSG_DEVICEEVENT = 0x0104;
constexpr TW_UINT16 MSG_OPENDSM = 0x0301;
constexpr TW_UINT16 MSG_CLOSEDSM = 0x0302;
constexpr TW_UINT16 MSG_OPENDS = 0x0401;
constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
constexpr TW_UINT16 MSG_USERSELECT = 0x0403;
constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
constexpr TW_UINT16 MSG_ENABLEDSUIONLY = 0x0503;
constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
constexpr TW_UINT16 MSG_ENDXFER = 0x0701;
constexpr TW_UINT16 MSG_STOPFEEDER = 0x0702;
constexpr TW_UINT16 MSG_REGISTER_CALLBACK = 0x0902;

// ---- Return codes ----------------------------------------------------------------------
constexpr TW_UINT16 TWRC_SUCCESS = 0;
constexpr TW_UINT16 TWRC_FAILURE = 1;
// Not a plain failure: StateAfter counts a source that answers MSG_ENABLEDS with it as enabled.
constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
constexpr TW_UINT16 TWRC_CANCEL = 3;
constexpr TW_UINT16 TWRC_DSEVENT = 4;
constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
// The page is complete. In a memory transfer it comes with the last strip, which still holds data;
// the earlier strips return TWRC_SUCCESS.
constexpr TW_UINT16 TWRC_XFERDONE = 6;
constexpr TW_UINT16 TWRC_ENDOFLIST = 7;
constexpr TW_UINT16 TWRC_INFONOTSUPPORTED = 8;
constexpr TW_UINT16 TWRC_DATANOTAVAILABLE = 9;

// ---- Condition codes -------------------------------------------------------------------
constexpr TW_UINT16 TWCC_SUCCESS = 0;
constexpr TW_UINT16 TWCC_BUMMER = 1;
constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
constexpr TW_UINT16 TWCC_NODS = 3;
constexpr TW_UINT16 TWCC_MAXCONNECTIONS = 4;
constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
constexpr TW_UINT16 TWCC_BADCAP = 6;
constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
constexpr TW_UINT16 TWCC_BADVALUE = 10;
constexpr TW_UINT16 TWCC_SEQERROR = 11;
constexpr TW_UINT16 TWCC_BADDEST = 12;
constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;
constexpr TW_UINT16 TWCC_CAPBADOPERATION = 14;
constexpr TW_UINT16 TWCC_CAPSEQERROR = 15;
constexpr TW_UINT16 TWCC_DENIED = 16;
constexpr TW_UINT16 TWCC_FILEEXISTS = 17;
constexpr TW_UINT16 TWCC_FILENOTFOUND = 18;
constexpr TW_UINT16 TWCC_NOTEMPTY = 19;
constexpr TW_UINT16 TWCC_PAPERJAM = 20;
constexpr TW_UINT16 TWCC_PAPERDOUBLEFEED = 21;
constexpr TW_UINT16 TWCC_FILEWRITEERROR = 22;
constexpr TW_UINT16 TWCC_CHECKDEVICEONLINE = 23;

// ---- Containers and item types ---------------------------------------------------------
constexpr TW_UINT16 TWON_ARRAY = 3;
constexpr TW_UINT16 TWON_ENUMERATION = 4;
constexpr TW_UINT16 TWON_ONEVALUE = 5;
constexpr TW_UINT16 TWON_RANGE = 6;
// All ones in each width, marking a field whose value is not being given.
constexpr TW_UINT8 TWON_DONTCARE8 = 0xFF;
constexpr TW_UINT16 TWON_DONTCARE16 = 0xFFFF;
constexpr TW_UINT32 TWON_DONTCARE32 = 0xFFFFFFFF;

// The item type fixes the stride through an ItemList: 1 byte for the 8-bit types, 2 for the 16-bit
// ones and TWTY_BOOL, 4 for the 32-bit ones and TWTY_FIX32.
constexpr TW_UINT16 TWTY_INT8 = 0x0000;
constexpr TW_UINT16 TWTY_INT16 = 0x0001;
constexpr TW_UINT16 TWTY_INT32 = 0x0002;
constexpr TW_UINT16 TWTY_UINT8 = 0x0003;
constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
constexpr TW_UINT16 TWTY_UINT32 = 0x0005;
constexpr TW_UINT16 TWTY_BOOL = 0x0006;
constexpr TW_UINT16 TWTY_FIX32 = 0x0007;
// 16 bytes an item, more than the four of TTWOneValue's Item, so sizeof(TTWOneValue) does not
// cover one.
constexpr TW_UINT16 TWTY_FRAME = 0x0008;
constexpr TW_UINT16 TWTY_STR32 = 0x0009;
constexpr TW_UINT16 TWTY_STR64 = 0x000A;
constexpr TW_UINT16 TWTY_STR128 = 0x000B;
constexpr TW_UINT16 TWTY_STR255 = 0x000C;
constexpr TW_UINT16 TWTY_HANDLE = 0x000F;

// Bits to be combined and tested with &, as answered to MSG_QUERYSUPPORT: a capability that can be
// read in all three ways but not set gives 0x000D.
constexpr TW_INT32 TWQC_GET = 0x0001;
constexpr TW_INT32 TWQC_SET = 0x0002;
constexpr TW_INT32 TWQC_GETDEFAULT = 0x0004;
constexpr TW_INT32 TWQC_GETCURRENT = 0x0008;
constexpr TW_INT32 TWQC_RESET = 0x0010;

// ---- Capabilities ----------------------------------------------------------------------
constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
// CAP_XFERCOUNT is a TW_INT16: -1 asks for every page, 1 to this many for that many.
constexpr TW_INT16 kLargestXferCount = 32767;
constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
constexpr TW_UINT16 ICAP_UNITS = 0x0102;
constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
constexpr TW_UINT16 CAP_FEEDERLOADED = 0x1003;
constexpr TW_UINT16 CAP_SUPPORTEDCAPS = 0x1005;
constexpr TW_UINT16 CAP_AUTOFEED = 0x1007;
constexpr TW_UINT16 CAP_INDICATORS = 0x100B;
constexpr TW_UINT16 CAP_PAPERDETECTABLE = 0x100D;
constexpr TW_UINT16 CAP_UICONTROLLABLE = 0x100E;
constexpr TW_UINT16 CAP_DEVICEONLINE = 0x100F;
constexpr TW_UINT16 CAP_DUPLEX = 0x1012;
// The switch for scanning both sides, whereas CAP_DUPLEX only reports whether and how the source
// can.
constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
constexpr TW_UINT16 ICAP_ORIENTATION = 0x1110;
constexpr TW_UINT16 ICAP_PHYSICALWIDTH = 0x1111;
constexpr TW_UINT16 ICAP_PHYSICALHEIGHT = 0x1112;
constexpr TW_UINT16 ICAP_IMAGEFILEFORMAT = 0x110C;
constexpr TW_UINT16 ICAP_FRAMES = 0x1114;
constexpr TW_UINT16 ICAP_XNATIVERESOLUTION = 0x1116;
constexpr TW_UINT16 ICAP_YNATIVERESOLUTION = 0x1117;
constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
constexpr TW_UINT16 ICAP_TILES = 0x111B;
constexpr TW_UINT16 ICAP_LIGHTPATH = 0x111E;
constexpr TW_UINT16 ICAP_PIXELFLAVOR = 0x111F;
constexpr TW_UINT16 ICAP_ROTATION = 0x1121;
constexpr TW_UINT16 ICAP_SUPPORTEDSIZES = 0x1122;
constexpr TW_UINT16 ICAP_THRESHOLD = 0x1123;
constexpr TW_UINT16 ICAP_BITDEPTH = 0x112B;
constexpr TW_UINT16 ICAP_BITDEPTHREDUCTION = 0x112C;

// ---- Capability values -----------------------------------------------------------------
constexpr TW_UINT16 TWPT_BW = 0;
// These wire values differ from the ordinals in setting_types.h and need translating, not casting:
// TWPT_GRAY is 1, ptGray is 4.
constexpr TW_UINT16 TWPT_GRAY = 1;
constexpr TW_UINT16 TWPT_RGB = 2;
constexpr TW_UINT16 TWPT_PALETTE = 3;
constexpr TW_UINT16 TWUN_INCHES = 0;
constexpr TW_UINT16 TWUN_CENTIMETERS = 1;
constexpr TW_UINT16 TWUN_PICAS = 2;
constexpr TW_UINT16 TWUN_POINTS = 3;
constexpr TW_UINT16 TWUN_TWIPS = 4;
constexpr TW_UINT16 TWUN_PIXELS = 5;
constexpr TW_UINT16 TWOR_ROT0 = 0;
constexpr TW_UINT16 TWOR_ROT90 = 1;
constexpr TW_UINT16 TWOR_ROT180 = 2;
constexpr TW_UINT16 TWOR_ROT270 = 3;
// An alias, so a value of 0 read back cannot tell portrait from no rotation, nor can 3 tell
// landscape from 270 degrees.
constexpr TW_UINT16 TWOR_PORTRAIT = TWOR_ROT0;
constexpr TW_UINT16 TWOR_LANDSCAPE = TWOR_ROT270;
// Chocolate means that 0 is the darkest pixel value, vanilla that it is the lightest; mixing them
// up gives a negative.
constexpr TW_UINT16 TWPF_CHOCOLATE = 0;
constexpr TW_UINT16 TWPF_VANILLA = 1;
constexpr TW_UINT16 TWLP_REFLECTIVE = 0;
constexpr TW_UINT16 TWLP_TRANSMISSIVE = 1;
constexpr TW_UINT16 TWBR_THRESHOLD = 0;
constexpr TW_UINT16 TWBR_HALFTONE = 1;
constexpr TW_UINT16 TWBR_CUSTHALFTONE = 2;
constexpr TW_UINT16 TWBR_DIFFUSION = 3;
constexpr TW_UINT16 TWDX_NONE = 0;
constexpr TW_UINT16 TWDX_1PASSDUPLEX = 1;
constexpr TW_UINT16 TWDX_2PASSDUPLEX = 2;
// ICAP_SUPPORTEDSIZES: the paper sizes a document scan asks for (TWSS_NONE: the frame decides).
constexpr TW_UINT16 TWSS_NONE = 0;
constexpr TW_UINT16 TWSS_A4 = 1;
constexpr TW_UINT16 TWSS_JISB5 = 2;
constexpr TW_UINT16 TWSS_USLETTER = 3;
constexpr TW_UINT16 TWSS_USLEGAL = 4;
constexpr TW_UINT16 TWSS_A5 = 5;
constexpr TW_UINT16 TWSS_A3 = 11;
// Not to be confused with TWSS_JISB5, a slightly larger sheet. The sizes listed here are not
// consecutive, so they cannot be indexed by value.
constexpr TW_UINT16 TWSS_ISOB5 = 29;
constexpr TW_UINT16 TWCP_NONE = 0;
constexpr TW_UINT16 TWSX_NATIVE = 0;
constexpr TW_UINT16 TWSX_FILE = 1;
constexpr TW_UINT16 TWSX_MEMORY = 2;

// Language and country codes for the fields of those names in TDCVersion; the two are numbered
// independently.
constexpr TW_UINT16 TWLG_ITN = 8;
constexpr TW_UINT16 TWLG_USA = 13;
constexpr TW_UINT16 TWCY_USA = 1;

// ---- The entry point -------------------------------------------------------------------
// TDSMEntryProc (declared above, beside TW_ENTRYPOINT) is TWAIN's DSM_Entry: origin,
// destination (nil for the manager itself), data group, data argument type, message, data.
// DS_Entry and an application's callback have the same signature.

}  // namespace Pictavo
