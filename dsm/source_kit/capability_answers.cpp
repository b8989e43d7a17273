/*
 * Builds the answers to capability queries as plain values and, as a last step, turns one into the
 * container the application receives. OneValue, Enumeration and Fix32Range each fill in the fields
 * of their container type, while SingleValue and SupportedOperations boil an answer down to one
 * value. NegotiateCapability picks among them by message, and GiveAnswer asks the HandedMemory for
 * the block.
 */
#include "dsm/source_kit/capability_answers.h"

#include "protocol/fix32.h"

namespace Pictavo::Dsm {

TCapabilityValues OneValue(TW_UINT16 itemType, TW_UINT32 current, TW_UINT32 defaultValue) {
  TCapabilityValues answer;
  answer.FConType = TWON_ONEVALUE;
  answer.FItemType = itemType;
  answer.FCurrent = current;
  answer.FDefault = defaultValue;
  return answer;
}

TCapabilityValues Enumeration(std::span<const TW_UINT16> values, TW_UINT16 current, TW_UINT16 defaultValue) {
  TCapabilityValues answer;
  answer.FConType = TWON_ENUMERATION;
  answer.FItemType = TWTY_UINT16;
  answer.FItems.assign(values.begin(), values.end());
  answer.FCurrent = current;
  answer.FDefault = defaultValue;
  return answer;
}

TW_UINT32 Fix32Item(double value) { return Fix32Bits(DoubleToFix32(value)); }

TCapabilityValues Fix32OneValue(double value) {
  const TW_UINT32 item = Fix32Item(value);
  return OneValue(TWTY_FIX32, item, item);
}

TCapabilityValues Fix32Range(double minimum, double maximum, double step, double defaultValue, double current) {
  TCapabilityValues answer;
  answer.FConType = TWON_RANGE;
  answer.FItemType = TWTY_FIX32;
  answer.FMinValue = Fix32Item(minimum);
  answer.FMaxValue = Fix32Item(maximum);
  answer.FStepSize = Fix32Item(step);
  answer.FDefault = Fix32Item(defaultValue);
  answer.FCurrent = Fix32Item(current);
  return answer;
}

// Works for an enumeration because its FCurrent and FDefault hold the values themselves. An array
// goes back whole, as its values are in FItems.
TCapabilityValues SingleValue(const TCapabilityValues& full, bool wantDefault) {
  if (full.FConType == TWON_ARRAY) return full;
  return OneValue(full.FItemType, wantDefault ? full.FDefault : full.FCurrent, full.FDefault);
}

TCapabilityValues SupportedOperations(bool settable) {
  TW_UINT32 flags = TWQC_GET | TWQC_GETCURRENT | TWQC_GETDEFAULT;
  if (settable) flags |= TWQC_SET | TWQC_RESET;
  return OneValue(TWTY_INT32, flags, flags);
}

// ConType and hContainer are written together, once the container exists, so a refusal leaves the
// application's record as it came.
TripletResult GiveAnswer(TTWCapability& capability, const TCapabilityValues& answer, const HandedMemory& memory) {
  const TW_HANDLE container = memory.Container(answer);
  if (!container) return Refused(TWCC_LOWMEMORY);
  capability.ConType = answer.FConType;
  capability.hContainer = container;
  return kSucceeded;
}

}  // namespace Pictavo::Dsm
