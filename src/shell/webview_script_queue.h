#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "ipc/documents.h"
#include "ipc/webview_scripts.h"
#include "platform/windowing.h"
#include "support/mutex.h"

namespace orvel::shell {

// One queue of scripts for all web views, drained on the main thread. A script handed over on the
// main thread runs at once only when nothing is waiting, so scripts that workers posted earlier
// are never overtaken. A script whose document has ended by its turn, or is not known yet, is
// dropped there. The engine learns of a new document before the shell does, so a script is handed
// on with its document's token, and the layer runs it in that document only.
class WebviewScriptQueue final : public ipc::WebviewScripts {
 public:
  // Finds the native window that shows the web view `label`, or nullptr when it is gone. Called on
  // the main thread when a script's turn comes.
  using FindWindow = std::function<platform::NativeWindow*(std::string_view label)>;

  WebviewScriptQueue(platform::Windowing& windowing, const ipc::Documents& documents,
                     FindWindow find)
      : windowing_(windowing), documents_(documents), find_(std::move(find)) {}
  WebviewScriptQueue(const WebviewScriptQueue&) = delete;
  WebviewScriptQueue& operator=(const WebviewScriptQueue&) = delete;

  [[nodiscard]] support::Status evaluate(const ipc::Document& document,
                                         std::string script) override;

 private:
  void run(const ipc::Document& document, std::string_view script) const;
  void run_next();

  platform::Windowing& windowing_;
  const ipc::Documents& documents_;
  FindWindow find_;
  support::Mutex mutex_;
  std::deque<std::pair<ipc::Document, std::string>> waiting_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::shell
