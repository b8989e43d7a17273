#pragma once
// The application's OnMessage is one slot shared by every component that runs an engine.
// Each hooked component saves the handler it replaced and calls it on; the saved handlers
// form a chain. Unlinking puts the saved handler back when the slot still holds the leaving
// hook, and otherwise hands it to the hook that saved the leaving one, so components may
// close their engines, or be destroyed, in any order without the application or another
// component ever calling a freed object.
#include "platform/framework/forms.h"

namespace Pictavo {

// Puts `hook` into the application's OnMessage; the handler it replaces goes to `saved`.
void LinkMessageHook(TMessageEvent hook, TMessageEvent& saved);
// Takes `hook` out of the chain wherever it is and clears `saved`. A hook that is not linked
// changes nothing.
void UnlinkMessageHook(TMessageEvent hook, TMessageEvent& saved);

}  // namespace Pictavo
