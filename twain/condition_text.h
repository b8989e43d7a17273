#pragma once
// Condition codes in words, for an application's user: "the paper jammed".
#include <string>

#include "protocol/twain_records.h"

namespace Pictavo {

std::string ExplainCondition(TW_UINT16 conditionCode);

}  // namespace Pictavo
