#pragma once
// One open SANE device and its options, looked up by their well-known names. Everything a
// backend hands back (descriptors, sizes, strings) is outside input and checked here before
// anyone uses it.
#include <sane/sane.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Dsm::Sane {

// A setting as SANE answered it: the status, and whether the backend rounded the value.
struct OptionWrite {
  SANE_Status status = SANE_STATUS_GOOD;
  bool inexact = false;
};

// A single-word numeric option (SANE_TYPE_INT or SANE_TYPE_FIXED, one value): its value in
// its own unit as a double, and what the backend allows.
struct NumericOption {
  SANE_Int index = 0;
  bool fixed = false;  // SANE_TYPE_FIXED: the word is a SANE_Fixed
  SANE_Unit unit = SANE_UNIT_NONE;
  bool settable = false;
  // Constraint: a range (min, max, quant; quant 0 means any value) or a list of values.
  std::optional<double> minimum, maximum;
  double quant = 0.0;
  std::vector<double> values;  // a word list
};

class SaneDevice {
 public:
  // sane_open; the device is closed with the object.
  static std::optional<SaneDevice> Open(const std::string& name, SANE_Status& status);
  SaneDevice(SaneDevice&& other) noexcept;
  SaneDevice& operator=(SaneDevice&& other) noexcept;
  SaneDevice(const SaneDevice&) = delete;
  ~SaneDevice();

  // An active option of that name and a usable shape; looked up afresh each time, since a
  // backend may renumber or deactivate options when another one changes.
  std::optional<NumericOption> Numeric(std::string_view name) const;
  std::optional<double> Value(const NumericOption& option) const;
  OptionWrite SetValue(const NumericOption& option, double value);

  // An active boolean option of one word (a sensor such as "page-loaded"): its value.
  std::optional<bool> Flag(std::string_view name) const;

  // An active string option: its choices (SANE_CONSTRAINT_STRING_LIST) and value.
  std::optional<std::vector<std::string>> Choices(std::string_view name) const;
  std::optional<std::string> Text(std::string_view name) const;
  OptionWrite SetText(std::string_view name, const std::string& value);

  // Reads every option's value, so that the values stand in for them while the device scans
  // (see Get). Called before sane_start.
  void RememberValues() const;
  SANE_Status Start();
  // sane_get_parameters; a frame format SANE does not define is SANE_STATUS_IO_ERROR.
  SANE_Status Parameters(SANE_Parameters& parameters) const;
  SANE_Status Read(std::span<SANE_Byte> buffer, SANE_Int& length);
  // Ends a scan in progress; harmless when none runs.
  void Cancel();

 private:
  explicit SaneDevice(SANE_Handle handle) : FHandle(handle) {}
  void Close();
  // Option 0's count of the options (at most kMaxOptions); 0 when it is not a one-word integer.
  SANE_Int OptionCount() const;
  std::optional<SANE_Int> Find(std::string_view name) const;
  const SANE_Option_Descriptor* Describe(SANE_Int index) const;

  // Backends refuse their options while they scan (SANE_STATUS_DEVICE_BUSY, or INVAL for the
  // test backend; backend fault SB-5): the values read last stand in for them then. Nothing
  // changes them meanwhile, since a source takes settings only before it is enabled.
  SANE_Status Get(SANE_Int index, void* value, std::size_t size) const;

  SANE_Handle FHandle = nullptr;
  mutable std::map<SANE_Int, std::vector<char>> FLastValues;
};

}  // namespace Pictavo::Dsm::Sane
