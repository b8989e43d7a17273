/*
 * Holds one SANE handle and turns the backend's option descriptors into typed readings and
 * settings. A lookup by name walks the descriptors afresh and checks the type and size found there
 * before a value is read through Get, which keeps a copy of the bytes. Those copies answer when
 * the backend refuses a read, so RememberValues has to run before Start, and a write drops them
 * because one setting can change another. Start, Parameters, Read and Cancel drive the scan on the
 * same handle.
 */
#include "dsm/sane/sane_device.h"

#include "dsm/sane/sane_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace Pictavo::Dsm::Sane {
namespace {

// Options with more entries than this are not something a scanner has.
constexpr SANE_Int kMaxOptions = 4096;
// Strings of a backend longer than this are not taken as one of its values.
constexpr SANE_Int kMaxStringOption = 4096;

// A SANE_Fixed counts in 1/65536 steps: the word 98304 reads as 1.5 when fixed, and as 98304 when
// not.
double ToDouble(SANE_Word word, bool fixed) { return fixed ? SANE_UNFIX(word) : static_cast<double>(word); }

// Nothing for a value that is no number (NaN, infinities): no word stands for it.
std::optional<SANE_Word> ToWord(double value, bool fixed) {
  // NaN compares false with both limits, so the clamps below would let it through to a cast that
  // is undefined for it.
  if (!std::isfinite(value)) return std::nullopt;
  if (fixed) {
    // SANE_Fixed holds 16.16: clamp into its range before converting.
    constexpr double kLimit = 32767.0;
    // 32768.0 times 65536 is already 2^31, one more than a signed 32-bit word holds.
    value = value > kLimit ? kLimit : (value < -kLimit ? -kLimit : value);
    return SANE_FIX(value);
  }
  constexpr double kMax = std::numeric_limits<SANE_Word>::max();
  constexpr double kMin = std::numeric_limits<SANE_Word>::min();
  value = value > kMax ? kMax : (value < kMin ? kMin : value);
  // The cast truncates toward zero, so half is added away from zero first: 2.5 becomes 3 and -2.5
  // becomes -3. At the clamped ends the extra half is cut off again and the word does not
  // overflow.
  return static_cast<SANE_Word>(value < 0 ? value - 0.5 : value + 0.5);
}

}  // namespace

std::optional<SaneDevice> SaneDevice::Open(const std::string& name, SANE_Status& status) {
  SANE_Handle handle = nullptr;
  status = sane_open(name.c_str(), &handle);
  if (status != SANE_STATUS_GOOD) return std::nullopt;
  // A null FHandle marks an object that owns nothing, so a null handle reported as good is turned
  // into an error, and status never says GOOD without a device.
  if (handle == nullptr) {
    status = SANE_STATUS_INVAL;
    return std::nullopt;
  }
  // Counted only once the open has succeeded, to pair with the DeviceClosed in Close.
  DeviceOpened();
  return SaneDevice(handle);
}

// The source is left with a null handle, so its destructor closes nothing; Open relies on this
// when it moves its temporary into the optional.
SaneDevice::SaneDevice(SaneDevice&& other) noexcept
    : FHandle(std::exchange(other.FHandle, nullptr)), FLastValues(std::move(other.FLastValues)) {}

// The buffer must hold the size the option's descriptor gives, since the backend is not told how
// much room there is. A remembered value comes back as SANE_STATUS_GOOD, so callers cannot tell it
// from a fresh one.
SANE_Status SaneDevice::Get(SANE_Int index, void* value, std::size_t size) const {
  const SANE_Status status = sane_control_option(FHandle, index, SANE_ACTION_GET_VALUE, value, nullptr);
  if (status == SANE_STATUS_GOOD) {
    const auto* bytes = static_cast<const char*>(value);
    FLastValues[index].assign(bytes, bytes + size);
    return status;
  }
  const auto last = FLastValues.find(index);
  // Bytes of another size belong to an option whose shape has changed; the backend's own error is
  // returned instead of them.
  if (last == FLastValues.end() || last->second.size() != size) return status;
  std::memcpy(value, last->second.data(), size);
  return SANE_STATUS_GOOD;
}

SaneDevice& SaneDevice::operator=(SaneDevice&& other) noexcept {
  // Without this test, assigning an object to itself would close the very handle it is about to
  // keep.
  if (this != &other) {
    Close();
    FHandle = std::exchange(other.FHandle, nullptr);
    FLastValues = std::move(other.FLastValues);
  }
  return *this;
}

SaneDevice::~SaneDevice() { Close(); }

// Runs from both the destructor and the move assignment; clearing the handle makes a second call
// do nothing, so DeviceClosed is reported once per opened device.
void SaneDevice::Close() {
  if (FHandle == nullptr) return;
  sane_cancel(FHandle);  // the device is never left scanning
  sane_close(FHandle);
  FHandle = nullptr;
  DeviceClosed();
}

const SANE_Option_Descriptor* SaneDevice::Describe(SANE_Int index) const {
  return sane_get_option_descriptor(FHandle, index);
}

SANE_Int SaneDevice::OptionCount() const {
  // Option 0 counts the options; its value is read only when it has that shape, since a
  // backend writes as many bytes as its descriptor says.
  const SANE_Option_Descriptor* first = Describe(0);
  if (first == nullptr || first->type != SANE_TYPE_INT || first->size != sizeof(SANE_Word)) return 0;
  SANE_Int count = 0;
  if (Get(0, &count, sizeof(count)) != SANE_STATUS_GOOD) return 0;
  // The count includes option 0 itself: a count of 5 means the named options are 1 to 4. A
  // negative count becomes 0, and the loops over it do not run.
  return std::clamp<SANE_Int>(count, 0, kMaxOptions);
}

// The first option with the name decides: if it is inactive the search ends with nothing, and
// later entries are not tried.
std::optional<SANE_Int> SaneDevice::Find(std::string_view name) const {
  const SANE_Int count = OptionCount();
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* option = Describe(i);
    if (option == nullptr || option->name == nullptr || name != option->name) continue;
    if (!SANE_OPTION_IS_ACTIVE(option->cap)) return std::nullopt;
    return i;
  }
  return std::nullopt;
}

// An option with no constraint is still returned, with minimum, maximum and values left empty. The
// one-word size is required because Value and SetValue hand the backend a single word.
std::optional<NumericOption> SaneDevice::Numeric(std::string_view name) const {
  const auto index = Find(name);
  if (!index) return std::nullopt;
  const SANE_Option_Descriptor* d = Describe(*index);
  if (d == nullptr || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word)) {
    return std::nullopt;  // arrays and other shapes are no setting we map
  }
  NumericOption option;
  option.index = *index;
  option.fixed = d->type == SANE_TYPE_FIXED;
  option.unit = d->unit;
  option.settable = SANE_OPTION_IS_SETTABLE(d->cap);
  if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range != nullptr) {
    const SANE_Range& range = *d->constraint.range;
    option.minimum = ToDouble(range.min, option.fixed);
    option.maximum = ToDouble(range.max, option.fixed);
    option.quant = ToDouble(range.quant, option.fixed);
    if (*option.maximum < *option.minimum) return std::nullopt;
  } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list != nullptr) {
    // The first word counts the ones after it.
    const SANE_Int count = d->constraint.word_list[0];
    if (count <= 0 || count > kMaxOptions) return std::nullopt;
    // A list of {3, 75, 150, 300} yields 75, 150 and 300.
    for (SANE_Int i = 1; i <= count; ++i) option.values.push_back(ToDouble(d->constraint.word_list[i], option.fixed));
  }
  return option;
}

// The index is the one Numeric found and is not looked up again, so an option kept from before a
// write may no longer match.
std::optional<double> SaneDevice::Value(const NumericOption& option) const {
  SANE_Word word = 0;
  if (Get(option.index, &word, sizeof(word)) != SANE_STATUS_GOOD) return std::nullopt;
  return ToDouble(word, option.fixed);
}

OptionWrite SaneDevice::SetValue(const NumericOption& option, double value) {
  // This clamps only to what a word can hold; the option's own range or list is left for the
  // caller or the backend to apply.
  const std::optional<SANE_Word> converted = ToWord(value, option.fixed);
  if (!converted) return {SANE_STATUS_INVAL, false};
  SANE_Word word = *converted;
  const SANE_Word asked = word;
  SANE_Int info = 0;
  OptionWrite result;
  FLastValues.clear();  // a setting may change others: each is read afresh
  result.status = sane_control_option(FHandle, option.index, SANE_ACTION_SET_VALUE, &word, &info);
  // A backend may write back the value it really took: asked for 310 and answering 300, it counts
  // as inexact even without the flag.
  result.inexact = (info & SANE_INFO_INEXACT) != 0 || word != asked;
  return result;
}

std::optional<bool> SaneDevice::Flag(std::string_view name) const {
  const auto index = Find(name);
  if (!index) return std::nullopt;
  const SANE_Option_Descriptor* d = Describe(*index);
  if (d == nullptr || d->type != SANE_TYPE_BOOL || d->size != sizeof(SANE_Word)) return std::nullopt;
  SANE_Word word = 0;
  if (Get(*index, &word, sizeof(word)) != SANE_STATUS_GOOD) return std::nullopt;
  return word != SANE_FALSE;
}

std::optional<std::vector<std::string>> SaneDevice::Choices(std::string_view name) const {
  const auto index = Find(name);
  if (!index) return std::nullopt;
  const SANE_Option_Descriptor* d = Describe(*index);
  if (d == nullptr || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
      d->constraint.string_list == nullptr) {
    return std::nullopt;
  }
  std::vector<std::string> choices;
  // The list ends at a null pointer; the bounds on entries and on string length keep a list or
  // string without its end from being read on and on.
  for (SANE_Int i = 0; i < kMaxOptions && d->constraint.string_list[i] != nullptr; ++i) {
    choices.emplace_back(d->constraint.string_list[i], strnlen(d->constraint.string_list[i], kMaxStringOption));
  }
  return choices;
}

std::optional<std::string> SaneDevice::Text(std::string_view name) const {
  const auto index = Find(name);
  if (!index) return std::nullopt;
  const SANE_Option_Descriptor* d = Describe(*index);
  if (d == nullptr || d->type != SANE_TYPE_STRING || d->size <= 0 || d->size > kMaxStringOption) return std::nullopt;
  // The extra zero byte stays beyond what the backend may write, and a value that fills the
  // option's whole size without a terminator is returned complete.
  std::vector<char> buffer(static_cast<std::size_t>(d->size) + 1, '\0');
  if (Get(*index, buffer.data(), static_cast<std::size_t>(d->size)) != SANE_STATUS_GOOD) return std::nullopt;
  return std::string(buffer.data(), strnlen(buffer.data(), static_cast<std::size_t>(d->size)));
}

OptionWrite SaneDevice::SetText(std::string_view name, const std::string& value) {
  const auto index = Find(name);
  if (!index) return {SANE_STATUS_UNSUPPORTED, false};
  const SANE_Option_Descriptor* d = Describe(*index);
  // Equal length is refused too, because the terminator needs a byte: an option of size 8 takes at
  // most 7 characters. The zero-filled buffer below supplies that terminator.
  if (d == nullptr || d->type != SANE_TYPE_STRING || d->size <= 0 || d->size > kMaxStringOption ||
      value.size() >= static_cast<std::size_t>(d->size)) {
    return {SANE_STATUS_INVAL, false};
  }
  // The backend may write its own spelling back: a buffer of the option's full size.
  std::vector<char> buffer(static_cast<std::size_t>(d->size), '\0');
  std::memcpy(buffer.data(), value.data(), value.size());
  SANE_Int info = 0;
  OptionWrite result;
  FLastValues.clear();
  result.status = sane_control_option(FHandle, *index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
  result.inexact = (info & SANE_INFO_INEXACT) != 0;
  return result;
}

// Works through the side effect of Get, so the values read are thrown away here. OptionCount reads
// option 0 through Get as well, which lets Find still walk the options during a scan. Groups and
// buttons carry no value and are skipped.
void SaneDevice::RememberValues() const {
  const SANE_Int count = OptionCount();
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = Describe(i);
    if (d == nullptr || !SANE_OPTION_IS_ACTIVE(d->cap) || d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON ||
        d->size <= 0 || d->size > kMaxStringOption) {
      continue;
    }
    std::vector<char> value(static_cast<std::size_t>(d->size));
    static_cast<void>(Get(i, value.data(), value.size()));
  }
}

SANE_Status SaneDevice::Start() { return sane_start(FHandle); }

SANE_Status SaneDevice::Parameters(SANE_Parameters& parameters) const {
  // The backend writes the frame as an int: a value beyond SANE_Frame's is refused before
  // anyone reads the field as a SANE_Frame.
  SANE_Parameters answered{};
  const SANE_Status status = sane_get_parameters(FHandle, &answered);
  if (status != SANE_STATUS_GOOD) return status;
  int format = 0;
  static_assert(sizeof(format) == sizeof(answered.format));
  // The bytes are copied out as an int because loading an undefined value as the enum is itself
  // undefined. The caller's record is written only after the check and stays untouched on failure.
  std::memcpy(&format, &answered.format, sizeof(format));
  if (format < SANE_FRAME_GRAY || format > SANE_FRAME_BLUE) return SANE_STATUS_IO_ERROR;
  parameters = answered;
  return SANE_STATUS_GOOD;
}

SANE_Status SaneDevice::Read(std::span<SANE_Byte> buffer, SANE_Int& length) {
  // Cleared first, so that a failing read which leaves the length alone reports no bytes.
  length = 0;
  const auto asked = static_cast<SANE_Int>(std::min<std::size_t>(buffer.size(), std::numeric_limits<SANE_Int>::max()));
  const SANE_Status status = sane_read(FHandle, buffer.data(), asked, &length);
  if (length < 0 || length > asked) {  // more than it had room for: nothing of it can be trusted
    length = 0;
    return SANE_STATUS_IO_ERROR;
  }
  return status;
}

void SaneDevice::Cancel() { sane_cancel(FHandle); }

}  // namespace Pictavo::Dsm::Sane
