/*
 * Turns the component's setting descriptors that have an option name into a table of options, each
 * with closures that parse and print its values. The table is built once, on the first call of
 * SettingOptions, and both Find functions search it from the front, so the first match wins. The
 * closures copy no descriptor data: an enumeration's hold a reference to the setting's table and a
 * number's hold a span of its ranges, so both must live as long as the options do.
 */
#include "apps/pictavo-scan/setting_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "component/pictavo_settings.h"

namespace Pictavo::Scan {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The lambda takes an unsigned char because tolower is undefined for a negative value other than
  // EOF, which a plain char above 127 can be.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "ptGray" -> "gray", "pctuInches" -> "inches", "bd8" -> "8", "orRot90" -> "rot90".
std::string ShortName(std::string_view member) {
  // The prefix is the whole leading run of lower-case letters, so a capital or a digit ends it:
  // "bd8" stops at i = 2 and leaves "8". A name in lower case throughout would leave an empty
  // text.
  std::size_t i = 0;
  while (i < member.size() && std::islower(static_cast<unsigned char>(member[i]))) ++i;
  return Lower(member.substr(i));
}

// An enumeration's value is named by its member's name without the prefix, in lower case
// ("gray" for ptGray), or by the member's full name; the members the property setter would
// refuse are not offered.
template <class Enum>
void DescribeMembers(SettingOption& option, const TSettingTable<Enum>& table, std::string_view note) {
  // The position in Names is taken as the enumeration's value, so the names must stand in the
  // order of the values, from 0 up without gaps.
  for (std::size_t ordinal = 0; ordinal < table.Names.size(); ++ordinal) {
    if (table.Refuses(static_cast<Enum>(ordinal))) continue;
    if (!option.accepted.empty()) option.accepted += ", ";
    option.accepted += ShortName(table.Names[ordinal]);
  }
  option.help = option.accepted;
  if (!note.empty()) option.help += "; " + std::string(note);
  option.enumeration = true;
  // A negative ordinal names no member and is written as an empty text, before the table is asked.
  option.text = [&table](std::int64_t ordinal) {
    return ordinal >= 0 ? ShortName(table.Name(static_cast<Enum>(ordinal))) : std::string();
  };
  option.parse = [&table](std::string_view text) -> std::optional<std::int64_t> {
    const std::string wanted = Lower(text);
    for (std::size_t ordinal = 0; ordinal < table.Names.size(); ++ordinal) {
      if (table.Refuses(static_cast<Enum>(ordinal))) continue;
      // Both sides are in lower case, so "Gray", "GRAY" and "ptgray" all give the ordinal of
      // ptGray.
      if (ShortName(table.Names[ordinal]) == wanted || Lower(table.Names[ordinal]) == wanted) {
        return static_cast<std::int64_t>(ordinal);
      }
    }
    return std::nullopt;
  };
}

// "1 to 32767, or -1"; with their meanings for the help: "..., or -1 for all the feeder holds".
std::string RangesText(std::span<const TAcceptedRange> ranges, bool withMeanings) {
  std::string text;
  for (const TAcceptedRange& range : ranges) {
    if (!text.empty()) text += ", or ";
    text += std::to_string(range.Min);
    // A range of one value is written as that value alone: {1, 32767} and {-1, -1} give "1 to
    // 32767, or -1".
    if (range.Max != range.Min) text += " to " + std::to_string(range.Max);
    if (withMeanings && !range.Meaning.empty()) text += " " + std::string(range.Meaning);
  }
  return text;
}

// A number is written in decimal, whole, and within one of the option's ranges.
void DescribeNumber(SettingOption& option, const TCommandLineOption& facts) {
  const std::span<const TAcceptedRange> ranges = facts.Accepted;
  option.accepted = RangesText(ranges, false);
  option.help = std::string(facts.Help) + " (" + RangesText(ranges, true) + ")";
  option.text = [](std::int64_t value) { return std::to_string(value); };
  option.parse = [ranges](std::string_view text) -> std::optional<std::int64_t> {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not part of the number, so "300dpi" parses
    // as 300 but ends early and is refused. An empty text, a leading space or plus sign, and a
    // number too large for 64 bits are refused too.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    const bool inRange = std::any_of(ranges.begin(), ranges.end(), [value](const TAcceptedRange& range) {
      return range.Min <= value && value <= range.Max;
    });
    return inRange ? std::optional(value) : std::nullopt;
  };
}

template <class Setting>
SettingOption OptionOf(const Setting& setting) {
  SettingOption option;
  option.name = setting.Option.Name;
  option.valueName = setting.Option.ValueName;
  option.apply = setting.Property().SetOrd;
  option.read = setting.Property().GetOrd;
  option.capability = setting.Capability();
  // Decided at compile time, because only an enumeration's setting needs to have an Engine with a
  // Table.
  if constexpr (Setting::kEnumeration) {
    DescribeMembers(option, *setting.Engine->Table, setting.Option.Help);
  } else {
    DescribeNumber(option, setting.Option);
  }
  // Must follow the Describe call, whose help it replaces: a flag is given without a value, so its
  // help leaves out the accepted ones.
  if (setting.Option.Flag) {
    option.flag = setting.Option.Flag;
    option.help = std::string(setting.Option.Help);
  }
  return option;
}

std::vector<SettingOption> MakeSettingOptions() {
  std::vector<SettingOption> options;
  TPictavoSettings::ForEach([&options](const auto& setting) {
    if (!setting.Option.Name.empty()) options.push_back(OptionOf(setting));
  });
  return options;
}

}  // namespace

std::string SettingOption::Refusal(std::string_view text) const {
  const std::string option = "--" + std::string(name);
  if (enumeration) return option + ": unknown value '" + std::string(text) + "'; accepted: " + accepted;
  return option + ": expected a whole number from " + accepted + ", got '" + std::string(text) + "'";
}

std::span<const SettingOption> SettingOptions() {
  // Never changed after it is made, so the span and the pointers the Find functions return stay
  // valid until the program's statics are destroyed.
  static const std::vector<SettingOption> options = MakeSettingOptions();
  return options;
}

const SettingOption* FindSettingOption(std::string_view name) {
  const auto options = SettingOptions();
  const auto found = std::find_if(options.begin(), options.end(),
                                  [name](const SettingOption& option) { return option.name == name; });
  return found == options.end() ? nullptr : &*found;
}

const SettingOption* FindSettingOptionByCapability(TW_UINT16 capability) {
  const auto options = SettingOptions();
  const auto found = std::find_if(options.begin(), options.end(), [capability](const SettingOption& option) {
    // 0 marks an option without a capability; without this test, looking up 0 would find the first
    // such option.
    return capability != 0 && option.capability == capability;
  });
  return found == options.end() ? nullptr : &*found;
}

}  // namespace Pictavo::Scan
