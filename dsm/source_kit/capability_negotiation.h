#pragma once
// DG_CONTROL / DAT_CAPABILITY for every source of this project: MSG_GET, MSG_GETCURRENT,
// MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_SET and MSG_RESET, driven over the source's own table
// of rules, one per capability it knows. The refusals are TWAIN 2's, alike for every source:
//   a capability without a rule, or whose rule describes nothing (the device has no such
//   setting): TWCC_CAPUNSUPPORTED;
//   MSG_SET or MSG_RESET of a read-only capability: TWCC_CAPBADOPERATION;
//   a value of the wrong kind, or one the source does not offer: TWCC_BADVALUE (the rule's);
//   another message, whatever the capability: TWCC_BADPROTOCOL.
// Whether the message fits the source's state is the session's check (source_session.h).
#include <algorithm>
#include <iterator>
#include <optional>
#include <span>

#include "dsm/source_kit/capability_answers.h"
#include "dsm/source_kit/incoming_value.h"

namespace Pictavo::Dsm {

// What a rule describes: nothing when the device has no such setting.
using CapabilityAnswer = std::optional<TCapabilityValues>;

// One capability of a source. Context is the source's view of itself while it answers (its
// settings, its device).
template <class Context>
struct CapabilityRule {
  TW_UINT16 cap;
  CapabilityAnswer (*describe)(Context&);
  TripletResult (*set)(Context&, const IncomingValue&);  // nullptr: read-only
  void (*reset)(Context&);                               // nullptr: read-only
};

constexpr TripletResult kCapabilityUnsupported = Refused(TWCC_CAPUNSUPPORTED);
constexpr TripletResult kCapabilityReadOnly = Refused(TWCC_CAPBADOPERATION);

// CAP_SUPPORTEDCAPS: every capability of the table that describes something now.
template <class Context>
TCapabilityValues SupportedCapabilities(std::span<const CapabilityRule<Context>> rules, Context& context) {
  TCapabilityValues answer;
  answer.FConType = TWON_ARRAY;
  answer.FItemType = TWTY_UINT16;
  for (const CapabilityRule<Context>& rule : rules) {
    if (rule.cap == CAP_SUPPORTEDCAPS || rule.describe(context)) answer.FItems.push_back(rule.cap);
  }
  return answer;
}

template <class Context>
TripletResult NegotiateCapability(TW_UINT16 msg, TTWCapability& capability,
                                  std::span<const CapabilityRule<Context>> rules, Context& context,
                                  const HandedMemory& memory) {
  constexpr TW_UINT16 kMessages[] = {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_SET, MSG_RESET};
  if (std::find(std::begin(kMessages), std::end(kMessages), msg) == std::end(kMessages)) return kUnknownTriplet;
  const auto rule = std::find_if(rules.begin(), rules.end(),
                                 [&](const CapabilityRule<Context>& candidate) { return candidate.cap == capability.Cap; });
  if (rule == rules.end()) return kCapabilityUnsupported;
  const CapabilityAnswer full = rule->describe(context);
  if (!full) return kCapabilityUnsupported;
  switch (msg) {
    case MSG_GETCURRENT:
      return GiveAnswer(capability, SingleValue(*full, false), memory);
    case MSG_GETDEFAULT:
      return GiveAnswer(capability, SingleValue(*full, true), memory);
    case MSG_QUERYSUPPORT:
      return GiveAnswer(capability, SupportedOperations(rule->set != nullptr), memory);
    case MSG_SET: {
      if (!rule->set) return kCapabilityReadOnly;
      const auto value = ReadIncomingValue(capability, memory.Twain());
      if (!value) return Refused(TWCC_BADVALUE);  // no container, an array, or one cut short
      return rule->set(context, *value);
    }
    case MSG_RESET: {
      if (!rule->reset) return kCapabilityReadOnly;
      rule->reset(context);
      const CapabilityAnswer after = rule->describe(context);
      return after ? GiveAnswer(capability, *after, memory) : kCapabilityUnsupported;
    }
    default:  // MSG_GET
      return GiveAnswer(capability, *full, memory);
  }
}

}  // namespace Pictavo::Dsm
