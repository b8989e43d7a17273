#pragma once
// Sending one setting to the source through its table.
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

}  // namespace Pictavo
