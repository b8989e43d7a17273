// Readable names of TWAIN codes for the fake manager's log.
#include <cstdio>
#include <utility>

#include "tests/support/fake_dsm.h"

namespace Pictavo::Test {

using namespace Pictavo;

namespace {

// Searches the table from the front and returns the first match. The table's length is deduced, so
// entries can be added without a count. Code is deduced from both arguments, so the table's key
// type and the code's type must be the same.
template <class Code, std::size_t N>
std::string NameOf(const std::pair<Code, const char*> (&names)[N], Code code) {
  for (const auto& [value, name] : names) {
    if (value == code) return name;
  }
  char hex[16];
  // A code missing from the table still gets a readable text: 5 becomes "0x0005". Four digits are
  // the minimum, not a limit, and a full 32-bit code takes ten characters, which fit the buffer.
  // The cast gives the variadic call the unsigned int that %X expects.
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(code));
  return hex;
}

// Data groups are 32-bit codes, unlike the 16-bit ones in the other tables, so the key type
// differs to match TripletName's dg.
constexpr std::pair<TW_UINT32, const char*> kGroups[] = {{DG_CONTROL, "CONTROL"}, {DG_IMAGE, "IMAGE"},
                                                         {DG_AUDIO, "AUDIO"}};

// The DAT_ prefix is left off because the middle place in the triplet's name already tells what
// kind of code it is. A DAT not listed here is logged in hexadecimal.
constexpr std::pair<TW_UINT16, const char*> kDats[] = {
    {DAT_NULL, "NULL"},           {DAT_CAPABILITY, "CAPABILITY"},     {DAT_EVENT, "EVENT"},
    {DAT_IDENTITY, "IDENTITY"},   {DAT_PARENT, "PARENT"},             {DAT_PENDINGXFERS, "PENDINGXFERS"},
    {DAT_SETUPMEMXFER, "SETUPMEMXFER"}, {DAT_STATUS, "STATUS"},       {DAT_USERINTERFACE, "USERINTERFACE"},
    {DAT_XFERGROUP, "XFERGROUP"}, {DAT_IMAGEINFO, "IMAGEINFO"},       {DAT_IMAGELAYOUT, "IMAGELAYOUT"},
    {DAT_IMAGEMEMXFER, "IMAGEMEMXFER"}, {DAT_IMAGENATIVEXFER, "IMAGENATIVEXFER"},
    {DAT_SETUPFILEXFER, "SETUPFILEXFER"}, {DAT_IMAGEFILEXFER, "IMAGEFILEXFER"}, {DAT_PALETTE8, "PALETTE8"},
    {DAT_CALLBACK, "CALLBACK"},   {DAT_CALLBACK2, "CALLBACK2"},       {DAT_ENTRYPOINT, "ENTRYPOINT"}};

// Prefixes are dropped here as well. The text "NULL" stands in this table and in kDats, and only
// its position in the name tells the two apart.
constexpr std::pair<TW_UINT16, const char*> kMsgs[] = {
    {MSG_NULL, "NULL"},           {MSG_GET, "GET"},               {MSG_GETCURRENT, "GETCURRENT"},
    {MSG_GETDEFAULT, "GETDEFAULT"}, {MSG_GETFIRST, "GETFIRST"},   {MSG_GETNEXT, "GETNEXT"},
    {MSG_SET, "SET"},             {MSG_RESET, "RESET"},           {MSG_QUERYSUPPORT, "QUERYSUPPORT"},
    {MSG_XFERREADY, "XFERREADY"}, {MSG_CLOSEDSREQ, "CLOSEDSREQ"}, {MSG_CLOSEDSOK, "CLOSEDSOK"},
    {MSG_DEVICEEVENT, "DEVICEEVENT"}, {MSG_OPENDSM, "OPENDSM"},   {MSG_CLOSEDSM, "CLOSEDSM"},
    {MSG_OPENDS, "OPENDS"},       {MSG_CLOSEDS, "CLOSEDS"},       {MSG_USERSELECT, "USERSELECT"},
    {MSG_DISABLEDS, "DISABLEDS"}, {MSG_ENABLEDS, "ENABLEDS"},     {MSG_ENABLEDSUIONLY, "ENABLEDSUIONLY"},
    {MSG_PROCESSEVENT, "PROCESSEVENT"}, {MSG_ENDXFER, "ENDXFER"}, {MSG_STOPFEEDER, "STOPFEEDER"},
    {MSG_REGISTER_CALLBACK, "REGISTER_CALLBACK"}};

// The full names are kept, prefix included, because a capability is printed by itself after the
// triplet and CAP_ and ICAP_ names have to stay distinct. A capability that is missing here shows
// as its hexadecimal code, so adding one changes the log text for it.
constexpr std::pair<TW_UINT16, const char*> kCaps[] = {
    {CAP_XFERCOUNT, "CAP_XFERCOUNT"},
    {ICAP_COMPRESSION, "ICAP_COMPRESSION"},
    {ICAP_PIXELTYPE, "ICAP_PIXELTYPE"},
    {ICAP_UNITS, "ICAP_UNITS"},
    {ICAP_XFERMECH, "ICAP_XFERMECH"},
    {CAP_FEEDERENABLED, "CAP_FEEDERENABLED"},
    {CAP_FEEDERLOADED, "CAP_FEEDERLOADED"},
    {CAP_SUPPORTEDCAPS, "CAP_SUPPORTEDCAPS"},
    {CAP_AUTOFEED, "CAP_AUTOFEED"},
    {CAP_INDICATORS, "CAP_INDICATORS"},
    {CAP_PAPERDETECTABLE, "CAP_PAPERDETECTABLE"},
    {CAP_UICONTROLLABLE, "CAP_UICONTROLLABLE"},
    {CAP_DEVICEONLINE, "CAP_DEVICEONLINE"},
    {CAP_DUPLEX, "CAP_DUPLEX"},
    {CAP_DUPLEXENABLED, "CAP_DUPLEXENABLED"},
    {ICAP_BRIGHTNESS, "ICAP_BRIGHTNESS"},
    {ICAP_CONTRAST, "ICAP_CONTRAST"},
    {ICAP_ORIENTATION, "ICAP_ORIENTATION"},
    {ICAP_PHYSICALWIDTH, "ICAP_PHYSICALWIDTH"},
    {ICAP_PHYSICALHEIGHT, "ICAP_PHYSICALHEIGHT"},
    {ICAP_FRAMES, "ICAP_FRAMES"},
    {ICAP_XNATIVERESOLUTION, "ICAP_XNATIVERESOLUTION"},
    {ICAP_YNATIVERESOLUTION, "ICAP_YNATIVERESOLUTION"},
    {ICAP_XRESOLUTION, "ICAP_XRESOLUTION"},
    {ICAP_YRESOLUTION, "ICAP_YRESOLUTION"},
    {ICAP_TILES, "ICAP_TILES"},
    {ICAP_LIGHTPATH, "ICAP_LIGHTPATH"},
    {ICAP_PIXELFLAVOR, "ICAP_PIXELFLAVOR"},
    {ICAP_ROTATION, "ICAP_ROTATION"},
    {ICAP_SUPPORTEDSIZES, "ICAP_SUPPORTEDSIZES"},
    {ICAP_THRESHOLD, "ICAP_THRESHOLD"},
    {ICAP_BITDEPTH, "ICAP_BITDEPTH"},
    {ICAP_BITDEPTHREDUCTION, "ICAP_BITDEPTHREDUCTION"}};

// Printed in parentheses after the value of a capability being set, so a log line tells an INT16 1
// from a BOOL 1.
constexpr std::pair<TW_UINT16, const char*> kItemTypes[] = {
    {TWTY_INT8, "INT8"},   {TWTY_INT16, "INT16"},   {TWTY_INT32, "INT32"},   {TWTY_UINT8, "UINT8"},
    {TWTY_UINT16, "UINT16"}, {TWTY_UINT32, "UINT32"}, {TWTY_BOOL, "BOOL"},   {TWTY_FIX32, "FIX32"},
    {TWTY_FRAME, "FRAME"}, {TWTY_STR32, "STR32"},   {TWTY_STR64, "STR64"},   {TWTY_STR128, "STR128"},
    {TWTY_STR255, "STR255"}, {TWTY_HANDLE, "HANDLE"}};

}  // namespace

// Each part is looked up separately: DG_CONTROL, DAT_PARENT and MSG_OPENDSM give
// "CONTROL/PARENT/OPENDSM", and an unknown code turns only its own part into hexadecimal while the
// others stay readable.
std::string TripletName(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
  return NameOf(kGroups, dg) + "/" + NameOf(kDats, dat) + "/" + NameOf(kMsgs, msg);
}

// Falls back to hexadecimal for a capability outside kCaps, so the result is never empty.
std::string CapabilityName(TW_UINT16 cap) { return NameOf(kCaps, cap); }

// Works the same way for item types, so an unexpected type in a container still shows up in the
// log as its number.
std::string ItemTypeName(TW_UINT16 itemType) { return NameOf(kItemTypes, itemType); }

}  // namespace Pictavo::Test
