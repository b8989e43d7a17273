// "pictavotest": a small SANE backend of the tests' own, for the options SANE's `test` backend
// lacks: a "source" with a duplex feeder, "brightness" (an integer, -100 to 100 %), "contrast"
// (fixed, -50 to 50 %), "threshold" (fixed, 0 to 100 %), a legal-long scan area, and the
// "page-loaded" sensor (true while sheets are left in the feeder). Each
// option a frontend sets is written to the file PICTAVO_SANE_TEST_LOG names ("name=value", a
// line each), so that a test sees what reached the device. It scans grey pages of the scan
// area's size at the resolution set, each filled with its number in the batch (1, 2, ...);
// the feeder holds PICTAVO_SANE_TEST_SHEETS sheets (3 by default), two pages each in duplex.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Implements one simulated scanner behind SANE's C entry points. Opening creates the single Device
// in gDevice, fills its option table and loads the feeder; the calls that follow work on that
// global and ignore the handle they are given. Setting options changes the words or strings from
// which Compute derives the page size, start freezes that size into a byte count, and read hands
// the bytes out until it reports the end of the page. A frontend must read up to SANE_STATUS_EOF,
// since only that call counts the page and moves the feeder on. The enumerators index both arrays
// in Device, and SANE requires the option count at index 0.
enum Option {
  kCount, kMode, kResolution, kSource, kBrightness, kContrast, kThreshold, kTlX, kTlY, kBrX, kBrY, kPageLoaded, kOptions
};

// The closing nullptr ends the list for frontends and for the search loop in control_option.
const SANE_String_Const kModes[] = {SANE_VALUE_SCAN_MODE_GRAY, nullptr};
const SANE_String_Const kSources[] = {"Flatbed", "ADF", "ADF Duplex", nullptr};
// The third number is the step: 1 allows whole values only, and 0 in the fixed ranges below means
// no step. Descriptors keep pointers to these ranges, so they must outlive the device.
const SANE_Range kResolutions{50, 600, 1};
const SANE_Range kBrightnessRange{-100, 100, 1};
const SANE_Range kContrastRange{SANE_FIX(-50.0), SANE_FIX(50.0), 0};
const SANE_Range kThresholdRange{SANE_FIX(0.0), SANE_FIX(100.0), 0};
const SANE_Range kWidthRange{SANE_FIX(0.0), SANE_FIX(215.9), 0};
const SANE_Range kLengthRange{SANE_FIX(0.0), SANE_FIX(355.6), 0};

SANE_Option_Descriptor Describe(const char* name, SANE_Value_Type type, SANE_Unit unit, SANE_Int size) {
  SANE_Option_Descriptor d{};
  d.name = name;
  d.title = name;
  d.desc = name;
  d.type = type;
  d.unit = unit;
  d.size = size;
  d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  return d;
}

// Closing deletes the whole record, so the next open starts again with default settings, a
// refilled feeder and page number 1.
struct Device {
  SANE_Option_Descriptor options[kOptions];
  SANE_Word words[kOptions] = {};
  std::string mode = SANE_VALUE_SCAN_MODE_GRAY;
  std::string source = "Flatbed";
  int sheetsLeft = 3;
  // Counts in duplex only, going 0, 1 and back to 0 as the sheet leaves.
  int sidesDone = 0;  // of the sheet in the feeder
  int pagesDone = 0;
  bool scanning = false;
  long bytesLeft = 0;
  SANE_Parameters parameters{};
};

Device* gDevice = nullptr;
// SANE's dll backend names it "pictavotest:0".
const SANE_Device kDevice{"0", "Pictavo", "Document test scanner", "sheetfed scanner"};
const SANE_Device* kDevices[] = {&kDevice, nullptr};

// The file is opened and closed for each entry, so a test can read the lines while the device is
// still open. Without the variable, or when the file cannot be opened, the entry is dropped and
// the scan goes on.
void Log(const char* name, const std::string& value) {
  const char* file = std::getenv("PICTAVO_SANE_TEST_LOG");
  if (file == nullptr) return;
  if (std::FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s=%s\n", name, value.c_str());
    std::fclose(f);
  }
}

// Fixed values are 16.16 numbers, so the raw word would be unreadable in the log: SANE_FIX(50.0)
// is stored as 3276800 and written as "50.00". Integers are written as they are.
std::string Number(const SANE_Option_Descriptor& d, SANE_Word word) {
  if (d.type == SANE_TYPE_FIXED) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", SANE_UNFIX(word));
    return text;
  }
  return std::to_string(word);
}

// Negative numbers and text that is not a number both give an empty feeder; only an unset variable
// gives 3.
int Sheets() {
  const char* text = std::getenv("PICTAVO_SANE_TEST_SHEETS");
  return text != nullptr ? std::max(0, std::atoi(text)) : 3;
}

bool Feeder(const Device& d) { return d.source != "Flatbed"; }
bool Duplex(const Device& d) { return d.source == "ADF Duplex"; }

// Converts the scan area from millimetres to pixels, rounding to the nearest. The default area at
// 100 dpi gives 215.9 / 25.4 * 100 = 850 pixels by 355.6 / 25.4 * 100 = 1400 lines. If the corners
// coincide or are swapped, the lower bound of 1 still yields a page with data. One grey byte per
// pixel makes the line length equal to the width.
void Compute(Device& d) {
  const double dpi = d.words[kResolution];
  const double width = SANE_UNFIX(d.words[kBrX] - d.words[kTlX]) / 25.4;
  const double length = SANE_UNFIX(d.words[kBrY] - d.words[kTlY]) / 25.4;
  d.parameters.format = SANE_FRAME_GRAY;
  d.parameters.last_frame = SANE_TRUE;
  d.parameters.depth = 8;
  d.parameters.pixels_per_line = std::max(1, static_cast<int>(width * dpi + 0.5));
  d.parameters.bytes_per_line = d.parameters.pixels_per_line;
  d.parameters.lines = std::max(1, static_cast<int>(length * dpi + 0.5));
}

}  // namespace

extern "C" {

// SANE's dll backend finds these functions by name, with the backend's name between "sane_" and
// the operation, so they need C linkage and exactly this prefix.
SANE_Status sane_pictavotest_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version != nullptr) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}

// Also frees a device that was never closed; after a close the pointer is null and the delete does
// nothing.
void sane_pictavotest_exit() {
  delete gDevice;
  gDevice = nullptr;
}

SANE_Status sane_pictavotest_get_devices(const SANE_Device*** list, SANE_Bool) {
  *list = kDevices;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_pictavotest_open(SANE_String_Const name, SANE_Handle* handle) {
  // An empty name asks for the default device, which SANE lets a frontend do.
  if (name[0] != '\0' && std::strcmp(name, kDevice.name) != 0) return SANE_STATUS_INVAL;
  if (gDevice != nullptr) return SANE_STATUS_DEVICE_BUSY;
  gDevice = new Device;
  Device& d = *gDevice;
  d.options[kCount] = Describe(SANE_NAME_NUM_OPTIONS, SANE_TYPE_INT, SANE_UNIT_NONE, sizeof(SANE_Word));
  // Without SANE_CAP_SOFT_SELECT the option is read only, which control_option enforces as well.
  d.options[kCount].cap = SANE_CAP_SOFT_DETECT;
  d.words[kCount] = kOptions;
  d.options[kMode] = Describe(SANE_NAME_SCAN_MODE, SANE_TYPE_STRING, SANE_UNIT_NONE, 32);
  d.options[kMode].constraint_type = SANE_CONSTRAINT_STRING_LIST;
  d.options[kMode].constraint.string_list = kModes;
  d.options[kSource] = Describe(SANE_NAME_SCAN_SOURCE, SANE_TYPE_STRING, SANE_UNIT_NONE, 32);
  d.options[kSource].constraint_type = SANE_CONSTRAINT_STRING_LIST;
  d.options[kSource].constraint.string_list = kSources;
  // Fills descriptor and starting value together for an option limited by a range. The value is
  // stored without a check, so it must lie inside the range.
  const auto number = [&d](Option o, const char* name, SANE_Value_Type type, SANE_Unit unit, const SANE_Range* range,
                           SANE_Word value) {
    d.options[o] = Describe(name, type, unit, sizeof(SANE_Word));
    d.options[o].constraint_type = SANE_CONSTRAINT_RANGE;
    d.options[o].constraint.range = range;
    d.words[o] = value;
  };
  number(kResolution, SANE_NAME_SCAN_RESOLUTION, SANE_TYPE_INT, SANE_UNIT_DPI, &kResolutions, 100);
  number(kBrightness, SANE_NAME_BRIGHTNESS, SANE_TYPE_INT, SANE_UNIT_PERCENT, &kBrightnessRange, 0);
  number(kContrast, SANE_NAME_CONTRAST, SANE_TYPE_FIXED, SANE_UNIT_PERCENT, &kContrastRange, SANE_FIX(0.0));
  number(kThreshold, SANE_NAME_THRESHOLD, SANE_TYPE_FIXED, SANE_UNIT_PERCENT, &kThresholdRange, SANE_FIX(50.0));
  number(kTlX, SANE_NAME_SCAN_TL_X, SANE_TYPE_FIXED, SANE_UNIT_MM, &kWidthRange, SANE_FIX(0.0));
  number(kTlY, SANE_NAME_SCAN_TL_Y, SANE_TYPE_FIXED, SANE_UNIT_MM, &kLengthRange, SANE_FIX(0.0));
  number(kBrX, SANE_NAME_SCAN_BR_X, SANE_TYPE_FIXED, SANE_UNIT_MM, &kWidthRange, SANE_FIX(215.9));
  number(kBrY, SANE_NAME_SCAN_BR_Y, SANE_TYPE_FIXED, SANE_UNIT_MM, &kLengthRange, SANE_FIX(355.6));
  d.options[kPageLoaded] = Describe(SANE_NAME_PAGE_LOADED, SANE_TYPE_BOOL, SANE_UNIT_NONE, sizeof(SANE_Word));
  d.options[kPageLoaded].cap = SANE_CAP_HARD_SELECT | SANE_CAP_SOFT_DETECT;  // a sensor: read only
  // The sheet count is read at each open, so a test has to set the variable before that.
  d.sheetsLeft = Sheets();
  *handle = gDevice;
  return SANE_STATUS_GOOD;
}

void sane_pictavotest_close(SANE_Handle) {
  delete gDevice;
  gDevice = nullptr;
}

const SANE_Option_Descriptor* sane_pictavotest_get_option_descriptor(SANE_Handle, SANE_Int option) {
  if (gDevice == nullptr || option < 0 || option >= kOptions) return nullptr;
  // The pointer leads into the Device and is valid only until it is closed.
  return &gDevice->options[option];
}

SANE_Status sane_pictavotest_control_option(SANE_Handle, SANE_Int option, SANE_Action action, void* value,
                                            SANE_Int* info) {
  if (gDevice == nullptr || option < 0 || option >= kOptions || value == nullptr) return SANE_STATUS_INVAL;
  Device& d = *gDevice;
  if (info != nullptr) *info = 0;
  // Options are locked during a page, for reading too, so the size computed at start cannot change
  // under the frontend.
  if (d.scanning) return SANE_STATUS_DEVICE_BUSY;
  const SANE_Option_Descriptor& o = d.options[option];
  if (action == SANE_ACTION_GET_VALUE) {
    if (option == kMode || option == kSource) {
      const std::string& text = option == kMode ? d.mode : d.source;
      // The size of 32 includes the terminating null, and the frontend's buffer must be that
      // large.
      std::snprintf(static_cast<char*>(value), static_cast<std::size_t>(o.size), "%s", text.c_str());
    } else if (option == kPageLoaded) {
      *static_cast<SANE_Word*>(value) = d.sheetsLeft > 0 ? SANE_TRUE : SANE_FALSE;
    } else {
      *static_cast<SANE_Word*>(value) = d.words[option];
    }
    return SANE_STATUS_GOOD;
  }
  if (action != SANE_ACTION_SET_VALUE || option == kCount || option == kPageLoaded) return SANE_STATUS_INVAL;
  if (option == kMode || option == kSource) {
    const std::string text(static_cast<const char*>(value));
    bool listed = false;
    for (const SANE_String_Const* s = o.constraint.string_list; *s != nullptr; ++s) listed = listed || text == *s;
    if (!listed) return SANE_STATUS_INVAL;
    (option == kMode ? d.mode : d.source) = text;
    // A duplex sheet with one side done starts afresh when the source changes, so a lone first
    // side does not count towards the next sheet.
    if (option == kSource) d.sidesDone = 0;
    Log(o.name, text);
    return SANE_STATUS_GOOD;
  }
  const SANE_Word word = *static_cast<const SANE_Word*>(value);
  const SANE_Range& range = *o.constraint.range;
  // A value outside the range is accepted at the nearest limit, and the frontend learns of it
  // through SANE_INFO_INEXACT. Brightness 150 becomes 100 and is logged as "brightness=100", the
  // value in force rather than the one asked for.
  const SANE_Word taken = std::clamp(word, range.min, range.max);
  d.words[option] = taken;
  if (info != nullptr && taken != word) *info |= SANE_INFO_INEXACT;
  Log(o.name, Number(o, taken));
  return SANE_STATUS_GOOD;
}

SANE_Status sane_pictavotest_get_parameters(SANE_Handle, SANE_Parameters* parameters) {
  if (gDevice == nullptr || parameters == nullptr) return SANE_STATUS_INVAL;
  // Before a scan this is a forecast from the current options; during one, the values frozen by
  // start are returned.
  if (!gDevice->scanning) Compute(*gDevice);
  *parameters = gDevice->parameters;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_pictavotest_start(SANE_Handle) {
  if (gDevice == nullptr) return SANE_STATUS_INVAL;
  Device& d = *gDevice;
  if (d.scanning) return SANE_STATUS_DEVICE_BUSY;
  // Only the feeder can run out. The flatbed scans again and again without touching sheetsLeft.
  if (Feeder(d) && d.sheetsLeft <= 0) return SANE_STATUS_NO_DOCS;
  Compute(d);
  d.scanning = true;
  // For the default page this is 1400 * 850 = 1190000 bytes.
  d.bytesLeft = static_cast<long>(d.parameters.lines) * d.parameters.bytes_per_line;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_pictavotest_read(SANE_Handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) {
  if (gDevice == nullptr || length == nullptr) return SANE_STATUS_INVAL;
  Device& d = *gDevice;
  *length = 0;
  if (!d.scanning) return SANE_STATUS_CANCELLED;
  // The end is reported by a call of its own after the last bytes, never together with data.
  if (d.bytesLeft == 0) {
    // The page is done: a sheet leaves the feeder after its last side.
    d.scanning = false;
    ++d.pagesDone;
    // The short circuit leaves sidesDone alone in simplex. In duplex the first side raises it to 1
    // and keeps the sheet; the second reaches 2 and removes it, so 3 sheets give 6 pages.
    if (Feeder(d) && (!Duplex(d) || ++d.sidesDone == 2)) {
      --d.sheetsLeft;
      d.sidesDone = 0;
    }
    return SANE_STATUS_EOF;
  }
  if (maxLength <= 0) return SANE_STATUS_INVAL;
  const long bytes = std::min<long>(d.bytesLeft, maxLength);
  // pagesDone counts finished pages, so the first page is filled with 1. The mask wraps the number
  // to a byte: page 256 is filled with 0.
  std::memset(data, (d.pagesDone + 1) & 0xFF, static_cast<std::size_t>(bytes));
  d.bytesLeft -= bytes;
  *length = static_cast<SANE_Int>(bytes);
  return SANE_STATUS_GOOD;
}

void sane_pictavotest_cancel(SANE_Handle) {
  // The sheet and page counters stay as they are, so a page cancelled before its EOF is scanned
  // again under the same number.
  if (gDevice != nullptr) gDevice->scanning = false;
}

SANE_Status sane_pictavotest_set_io_mode(SANE_Handle, SANE_Bool nonBlocking) {
  // Reads are blocking only, which is also why no file descriptor is offered for select.
  return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_pictavotest_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

}  // extern "C"
