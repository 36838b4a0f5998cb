#include "shell/webview_script_queue.h"

namespace orvel::shell {

support::Status WebviewScriptQueue::evaluate(std::string_view webview_label, std::string script) {
  {
    std::unique_lock lock(mutex_);
    if (!(windowing_.is_current() && waiting_.empty())) {
      waiting_.emplace_back(std::string(webview_label), std::move(script));
      // One posted task per waiting script: the loop runs them in the order they were posted,
      // and each takes the oldest script. Posting under the lock keeps the two orders the same.
      if (windowing_.post([this] { run_next(); })) return support::Unit{};
      waiting_.pop_back();
      return support::make_error(std::string(ipc::kScriptNotSent));
    }
  }
  run(webview_label, script);
  return support::Unit{};
}

void WebviewScriptQueue::run_next() {
  std::pair<std::string, std::string> next;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return;
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  run(next.first, next.second);
}

void WebviewScriptQueue::run(std::string_view label, std::string_view script) const {
  if (platform::NativeWindow* window = find_(label)) window->evaluate_script(script);
}

}  // namespace orvel::shell
