#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace orvel::ipc {

// The window shell's reason when the event loop no longer takes work.
inline constexpr std::string_view kScriptNotSent = "failed to send message to the webview";

// Hands scripts to the top document of a web view, from any thread. Scripts for one web view run in
// the order they were handed over, whichever threads handed them. Nothing waits for a script to run
// and its outcome is ignored.
class WebviewScripts {
 public:
  static constexpr std::string_view kServiceName = "web-view scripts";
  virtual ~WebviewScripts() = default;
  // On the main thread with nothing of that web view still waiting, the script runs at once;
  // otherwise it waits its turn on the event loop. Fails with `kScriptNotSent` only when the event
  // loop no longer takes work. A web view that is gone when the script's turn comes drops it.
  [[nodiscard]] virtual support::Status evaluate(std::string_view webview_label,
                                                 std::string script) = 0;
};

}  // namespace orvel::ipc
