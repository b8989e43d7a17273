#pragma once
// Sending one setting to the source through its table.
#include "protocol/fix32.h"
#include "protocol/setting_tables.h"
#include "twain/twain.h"
#include "twain/twain_settings.h"

namespace Pictavo {

// Members the table does not send (not supported, leave as is, out of table) are dropped
// silently: they ask to leave the source's own value alone. A refused value is explained by
// SetCapaOneValue.
template <class Enum>
void SendSetting(TTwain& twain, const TSettingTable<Enum>& table, Enum member) {
  if (const auto value = table.ToTwain(member)) {
    twain.SetCapaOneValue(table.Cap, table.ItemType, static_cast<std::int32_t>(*value));
  }
}

// The value the engine holds for the setting, sent through the setting's table.
template <class Enum>
void SendStoredSetting(TTwain& twain, const TEngineSetting<Enum>& setting) {
  SendSetting(twain, *setting.Table, twain.*setting.Field);
}

// An image control the engine holds, as the whole part of a TW_FIX32; kImageControlNotSet (and
// anything outside the control's range) is not sent.
inline void SendImageControl(TTwain& twain, const TImageControlTable& control, std::int32_t value) {
  if (!control.Sends(value)) return;
  twain.SetCapaOneValue(control.Cap, TWTY_FIX32,
                        static_cast<std::int32_t>(Fix32Bits(TTWFix32{static_cast<TW_INT16>(value), 0})));
}

}  // namespace Pictavo
