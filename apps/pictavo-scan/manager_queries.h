#pragma once
// What pictavo-scan asks the TWAIN manager and the source beyond the component's operations,
// through the process-wide DSM_Entry the component has bound: the manager's default source,
// and why a transfer failed.
#include <optional>
#include <string>

#include "twain/twain.h"

namespace Pictavo::Scan {

// The product name of the manager's default source, asked in a short conversation of the
// program's own (the engine's identity, `parent` as the manager's parent window); nullopt when
// the manager cannot tell. The engine must have no conversation open.
std::optional<std::string> DefaultSourceName(const Pictavo::TTwain& engine, HWND parent);

// The condition code of the engine's open source (DAT_STATUS), right after a refusal; nullopt
// when no source is open or it does not answer.
std::optional<TW_UINT16> SourceConditionCode(const Pictavo::TTwain& engine);

// A condition code in words, for the user: "the page is too large for the memory available".
std::string ExplainCondition(TW_UINT16 conditionCode);

}  // namespace Pictavo::Scan
