#pragma once
// pictavo-scan's options for the component's settings, made from the settings' descriptors
// (component/pictavo_settings.h): one entry an option, in the descriptors' order, for any
// parser to walk. A new setting with an option name appears here, in --help and in the errors
// without more code.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/framework/classes.h"
#include "protocol/twain_records.h"

namespace Pictavo::Scan {

struct SettingOption {
  std::string_view name;       // the long option without its dashes: "pixel-type"
  std::string_view valueName;  // the value's placeholder: "T"
  std::string help;            // the option's text in --help
  std::string accepted;        // the accepted values: "bw, gray, rgb, palette", "1 to 32767"
  // The value a command-line text stands for, or nothing when the option does not accept it.
  std::function<std::optional<std::int64_t>(std::string_view)> parse;
  // Gives a value from parse to the component (a TPictavo), through the property's setter.
  void (*apply)(TComponent& component, std::int64_t value) = nullptr;
  bool enumeration = false;
  TW_UINT16 capability = 0;  // what the source names in a refusal
  // A value as this option writes it: "gray", "300".
  std::function<std::string(std::int64_t)> text;
  // The component's value as the property getter reads it (the source's own, while it is open).
  std::int64_t (*read)(TComponent& component) = nullptr;
  // A flag takes no value and stands for this one (--feeder, --duplex).
  std::optional<std::int64_t> flag;

  // The message for a text that parse does not accept; it names the option and what it takes.
  std::string Refusal(std::string_view text) const;
};

std::span<const SettingOption> SettingOptions();
// The option of that long name (without its dashes), or null.
const SettingOption* FindSettingOption(std::string_view name);
// The option whose setting is sent as that capability, or null.
const SettingOption* FindSettingOptionByCapability(TW_UINT16 capability);

}  // namespace Pictavo::Scan
