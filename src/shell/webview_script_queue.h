#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "ipc/webview_scripts.h"
#include "platform/windowing.h"

namespace orvel::shell {

// One queue of scripts for all web views, drained on the main thread. A script handed over on the
// main thread runs at once only when nothing is waiting, so scripts that workers posted earlier
// are never overtaken.
class WebviewScriptQueue final : public ipc::WebviewScripts {
 public:
  // Finds the native window that shows the web view `label`, or nullptr when it is gone. Called on
  // the main thread when a script's turn comes.
  using FindWindow = std::function<platform::NativeWindow*(std::string_view label)>;

  WebviewScriptQueue(platform::Windowing& windowing, FindWindow find)
      : windowing_(windowing), find_(std::move(find)) {}
  WebviewScriptQueue(const WebviewScriptQueue&) = delete;
  WebviewScriptQueue& operator=(const WebviewScriptQueue&) = delete;

  [[nodiscard]] support::Status evaluate(std::string_view webview_label,
                                         std::string script) override;

 private:
  void run(std::string_view label, std::string_view script) const;
  void run_next();

  platform::Windowing& windowing_;
  FindWindow find_;
  std::mutex mutex_;
  std::deque<std::pair<std::string, std::string>> waiting_;  // (web-view label, script)
};

}  // namespace orvel::shell
