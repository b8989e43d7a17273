// Reading and setting single capabilities of the current source.
#include <string>

#include "platform/framework/dialogs.h"
#include "protocol/global_memory.h"
#include "twain/source_fault_containers.h"
#include "twain/twain.h"

namespace Pictavo {

namespace {

// Takes over the container of a successful query, reads it while locked, and frees it, all
// through the conversation's memory.
TCapabilityReading TakeContainer(const TTWCapability& capability, const TTwainMemory& memory) {
  const TTwainBlock block(memory, capability.hContainer);  // freed on every path, read or not
  const TTwainLock lock(memory, block.Handle());
  // A success without a container (a nil handle, or one that cannot be locked) carries no value.
  if (!lock) return TCapabilityReading{capability.ConType, 0, std::nullopt};
  // A global block's size is known; a manager's heap block goes by what its header declares.
  const std::optional<std::size_t> known = lock.KnownSize();
  const std::span<const std::uint8_t> bytes(lock.Data(),
                                            known ? *known : DeclaredContainerSize(capability.ConType, lock.Data()));
  TCapabilityReading reading = ReadCapabilityContainer(capability.ConType, bytes);
  reading.Current = CurrentValueOf(reading, bytes);  // source fault SF-6
  return reading;
}

// The box of every ICAP_PIXELFLAVOR set: "pixel flavor <value> OK!" or "... BAD! <code>".
void ShowPixelFlavorOutcome(std::int32_t value, TW_UINT16 result) {
  std::string text = "pixel flavor " + std::to_string(value);
  text += result == TWRC_SUCCESS ? " OK!" : " BAD! " + std::to_string(result);
  ShowMessage(text);
}

}  // namespace

std::optional<TCapabilityReading> TTwain::QueryCapability(TW_UINT16 Cap) {
  if (!DoOpenDS()) return std::nullopt;  // DoOpenDS has closed again whatever it opened
  TTWCapability capability{};
  capability.Cap = Cap;
  capability.ConType = TWON_DONTCARE16;
  capability.hContainer = TW_HANDLE{};
  std::optional<TCapabilityReading> reading;
  if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability) == TWRC_SUCCESS) {
    reading = TakeContainer(capability, FMemory);
  } else if (capability.hContainer != TW_HANDLE{}) {
    // Source fault SF-8: a refusal that still hands out a container; it is ours to free.
    FMemory.Free(capability.hContainer);
  }
  // A refused query stays silent: an unreadable value is an answer of its own.
  DoUnOpenDS();
  return reading;
}

bool TTwain::GetCapaInteger(std::int32_t Cap, std::int32_t& Value) {
  const auto reading = QueryCapability(static_cast<TW_UINT16>(Cap));
  if (!reading || !reading->Current) return false;
  Value = static_cast<std::int32_t>(*reading->Current);
  return true;
}

TPctBoolean TTwain::GetCapaBoolean(std::int32_t Cap) {
  const auto reading = QueryCapability(static_cast<TW_UINT16>(Cap));
  // Any container with a current value will do, whatever its item type (source fault SF-6):
  // 0 is false, anything else true.
  if (!reading || !reading->Current) return pctbNotSupported;
  return *reading->Current != 0 ? pctbTrue : pctbFalse;
}

TW_UINT16 TTwain::SendOneValue(TW_UINT16 Cap, TW_UINT16 ItemType, TW_UINT32 Value) {
  TCapabilityValues oneValue;
  oneValue.FConType = TWON_ONEVALUE;
  oneValue.FItemType = ItemType;
  oneValue.FCurrent = Value;
  const TTwainBlock block(FMemory, BuildCapabilityContainer(oneValue, FMemory));
  // Without its block the set cannot be made: nothing is sent.
  if (!block) return kNotSent;
  TTWCapability capability{};
  capability.Cap = Cap;
  capability.ConType = TWON_ONEVALUE;
  capability.hContainer = block.Handle();
  return CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
}  // the block is unlocked and freed before the answer is looked at

bool TTwain::SetCapaOneValue(std::int32_t Cap, std::int32_t ItemType, std::int32_t Value) {
  const TW_UINT16 result =
      SendOneValue(static_cast<TW_UINT16>(Cap), static_cast<TW_UINT16>(ItemType), static_cast<TW_UINT32>(Value));
  // Nothing shown for a set never made: no source has refused anything.
  if (result == kNotSent) return false;
  if (static_cast<TW_UINT16>(Cap) == ICAP_PIXELFLAVOR) ShowPixelFlavorOutcome(Value, result);
  // TWRC_CHECKSTATUS (a nearby value taken instead) is a refusal of the value asked for.
  if (result != TWRC_SUCCESS) {
    ExplainError(FParentWnd, "<capability>");
    FRefusedSettings.push_back({static_cast<TW_UINT16>(Cap), FLastCondition});
  }
  return result == TWRC_SUCCESS;
}

bool TTwain::SetCapaSilently(TW_UINT16 Cap, TW_UINT16 ItemType, TW_UINT32 Value) {
  return SendOneValue(Cap, ItemType, Value) == TWRC_SUCCESS;
}

}  // namespace Pictavo
