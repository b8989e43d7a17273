#include "component/message_hook_chain.h"

#include <algorithm>
#include <vector>

namespace Pictavo {
namespace {

// The `saved` field of every hook linked now, process-wide; each stays valid until its hook
// unlinks. All of it runs on the GUI thread.
std::vector<TMessageEvent*>& Links() {
  static std::vector<TMessageEvent*> links;
  return links;
}

}  // namespace

void LinkMessageHook(TMessageEvent hook, TMessageEvent& saved) {
  if (Application == nullptr) return;  // no application loop: nothing to chain into
  saved = Application->OnMessage;
  Application->OnMessage = hook;
  Links().push_back(&saved);
}

void UnlinkMessageHook(TMessageEvent hook, TMessageEvent& saved) {
  auto& links = Links();
  const auto self = std::find(links.begin(), links.end(), &saved);
  if (self == links.end()) return;
  links.erase(self);

  if (Application != nullptr && Application->OnMessage == hook) Application->OnMessage = saved;
  // A linked hook that saved this one calls its predecessor from now on. Foreign code that
  // took the slot keeps what it holds: a copy of this hook that it saved cannot be reached.
  for (TMessageEvent* other : links) {
    if (*other == hook) *other = saved;
  }
  saved = nullptr;
}

}  // namespace Pictavo
