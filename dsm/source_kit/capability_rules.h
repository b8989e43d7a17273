#pragma once
// Rules every source writes alike, for capability tables (capability_negotiation.h). Those over
// a setting the source keeps itself take its Context, which has a member `settings`, and the
// settings it starts from (Defaults, a constexpr object): Field is a member of those settings.
#include <algorithm>
#include <array>
#include <span>

#include "dsm/source_kit/capability_negotiation.h"

namespace Pictavo::Dsm {

// The choices every source offers alike.
inline constexpr std::array<TW_UINT16, 6> kAllUnits{TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PICAS,
                                                    TWUN_POINTS, TWUN_TWIPS,       TWUN_PIXELS};
inline constexpr std::array<TW_UINT16, 2> kBothPixelFlavors{TWPF_CHOCOLATE, TWPF_VANILLA};
inline constexpr std::array<TW_UINT16, 1> kUncompressedOnly{TWCP_NONE};
inline constexpr std::array<TW_UINT16, 1> kNativeTransferOnly{TWSX_NATIVE};

constexpr bool Contains(std::span<const TW_UINT16> values, std::int64_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// ---- One of a list of TW_UINT16 values ------------------------------------------------------
template <class Context, auto Field, const auto& Values, const auto& Defaults>
CapabilityAnswer DescribeChoice(Context& c) {
  return Enumeration(Values, c.settings.*Field, Defaults.*Field);
}

template <class Context, auto Field, const auto& Values>
TripletResult SetChoice(Context& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted || !Contains(Values, *wanted)) return Refused(TWCC_BADVALUE);
  c.settings.*Field = static_cast<TW_UINT16>(*wanted);
  return kSucceeded;
}

template <class Context, auto Field, const auto& Defaults>
void ResetField(Context& c) {
  c.settings.*Field = Defaults.*Field;
}

// A list of one (compression, transfer mechanism): it may be chosen again, and is always the
// current one.
template <class Context, const auto& Values>
CapabilityAnswer DescribeOnlyChoice(Context&) {
  return Enumeration(Values, Values[0], Values[0]);
}

template <class Context, const auto& Values>
TripletResult SetOnlyChoice(Context&, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  return wanted && Contains(Values, *wanted) ? kSucceeded : Refused(TWCC_BADVALUE);
}

template <class Context>
void ResetNothing(Context&) {}

// ---- Booleans -------------------------------------------------------------------------------
template <class Context, auto Field, const auto& Defaults>
CapabilityAnswer DescribeSwitch(Context& c) {
  return OneValue(TWTY_BOOL, c.settings.*Field ? 1 : 0, Defaults.*Field ? 1 : 0);
}

template <class Context, auto Field>
TripletResult SetSwitch(Context& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  if (!wanted) return Refused(TWCC_BADVALUE);
  c.settings.*Field = *wanted != 0;  // any non-zero TW_BOOL is TRUE
  return kSucceeded;
}

// A fact that always holds (CAP_UICONTROLLABLE, say).
template <class Context>
CapabilityAnswer DescribeAlwaysTrue(Context&) {
  return OneValue(TWTY_BOOL, 1, 1);
}

// ---- CAP_XFERCOUNT --------------------------------------------------------------------------
template <class Context, auto Field, const auto& Defaults>
CapabilityAnswer DescribeXferCount(Context& c) {
  return OneValue(TWTY_INT16, static_cast<TW_UINT16>(c.settings.*Field), static_cast<TW_UINT16>(Defaults.*Field));
}

template <class Context, auto Field>
TripletResult SetXferCount(Context& c, const IncomingValue& value) {
  const auto wanted = IntegerValue(value);
  // -1 asks for every page the feeder holds; 0 and other negative counts mean nothing.
  if (!wanted || (*wanted != -1 && (*wanted < 1 || *wanted > kLargestXferCount))) return Refused(TWCC_BADVALUE);
  c.settings.*Field = static_cast<TW_INT16>(*wanted);
  return kSucceeded;
}

// ---- Whole rules of these --------------------------------------------------------------------
template <class Context, auto Field, const auto& Values, const auto& Defaults>
constexpr CapabilityRule<Context> ChoiceRule(TW_UINT16 cap) {
  return {cap, DescribeChoice<Context, Field, Values, Defaults>, SetChoice<Context, Field, Values>,
          ResetField<Context, Field, Defaults>};
}

template <class Context, const auto& Values>
constexpr CapabilityRule<Context> OnlyChoiceRule(TW_UINT16 cap) {
  return {cap, DescribeOnlyChoice<Context, Values>, SetOnlyChoice<Context, Values>, ResetNothing<Context>};
}

template <class Context, auto Field, const auto& Defaults>
constexpr CapabilityRule<Context> SwitchRule(TW_UINT16 cap) {
  return {cap, DescribeSwitch<Context, Field, Defaults>, SetSwitch<Context, Field>, ResetField<Context, Field, Defaults>};
}

template <class Context>
constexpr CapabilityRule<Context> AlwaysTrueRule(TW_UINT16 cap) {
  return {cap, DescribeAlwaysTrue<Context>, nullptr, nullptr};
}

template <class Context, auto Field, const auto& Defaults>
constexpr CapabilityRule<Context> XferCountRule() {
  return {CAP_XFERCOUNT, DescribeXferCount<Context, Field, Defaults>, SetXferCount<Context, Field>,
          ResetField<Context, Field, Defaults>};
}

}  // namespace Pictavo::Dsm
