#pragma once

#include <string>
#include <string_view>

#include "ipc/documents.h"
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
  // Every script is for one document of a web view. On the main thread with nothing of that web
  // view still waiting, the script runs at once; otherwise it waits its turn on the event loop.
  // Fails with `kScriptNotSent` only when the event loop no longer takes work. When its turn comes
  // and the document is no longer the web view's current one (another replaced it, or the web view
  // is gone), the script is dropped unrun.
  [[nodiscard]] virtual support::Status evaluate(const Document& document, std::string script) = 0;
};

}  // namespace orvel::ipc
