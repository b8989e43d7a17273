#include "component/message_hook_chain.h"

#include <algorithm>
#include <vector>

namespace Pictavo::MessageHookChain {
namespace {

struct TLink {
  TMessageEvent hook;
  TMessageEvent* saved;  // the hook's own field, valid while the link is registered
};

// Every hook linked now, process-wide. All of it runs on the GUI thread.
std::vector<TLink>& Links() {
  static std::vector<TLink> links;
  return links;
}

}  // namespace

void Link(TMessageEvent hook, TMessageEvent& saved) {
  if (Application == nullptr) return;  // no application loop: nothing to chain into
  saved = Application->OnMessage;
  Application->OnMessage = hook;
  Links().push_back({hook, &saved});
}

void Unlink(TMessageEvent hook, TMessageEvent& saved) {
  auto& links = Links();
  auto self = std::find_if(links.begin(), links.end(), [&](const TLink& l) { return l.saved == &saved; });
  if (self == links.end()) return;
  links.erase(self);

  if (Application != nullptr && Application->OnMessage == hook) {
    Application->OnMessage = saved;
  } else {
    // Someone took the slot after us. If it is another linked hook that saved us, it calls
    // our predecessor from now on. If it is foreign code, it keeps what it holds: we cannot
    // reach the copy of our hook that it may have saved.
    for (TLink& other : links) {
      if (*other.saved == hook) *other.saved = saved;
    }
  }
  saved = nullptr;
}

}  // namespace Pictavo::MessageHookChain
