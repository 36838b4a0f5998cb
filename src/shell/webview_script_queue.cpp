#include "shell/webview_script_queue.h"

#include "support/thread_check.h"

namespace orvel::shell {

support::Status WebviewScriptQueue::evaluate(const ipc::Document& document, std::string script) {
  {
    const support::MutexLock lock(mutex_);
    if (!(windowing_.is_current() && waiting_.empty())) {
      waiting_.emplace_back(document, std::move(script));
      // One posted task per waiting script: the loop runs them in the order they were posted,
      // and each takes the oldest script. Posting under the lock keeps the two orders the same.
      if (windowing_.post([this] { run_next(); })) return support::Unit{};
      waiting_.pop_back();
      return support::make_error(std::string(ipc::kScriptNotSent));
    }
  }
  run(document, script);
  return support::Unit{};
}

void WebviewScriptQueue::run_next() {
  std::pair<ipc::Document, std::string> next;
  {
    const support::MutexLock lock(mutex_);
    if (waiting_.empty()) return;
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  run(next.first, next.second);
}

void WebviewScriptQueue::run(const ipc::Document& document, std::string_view script) const {
  support::assert_main_thread();
  // Asked on the main thread, where documents end: the answer holds until the script is handed on.
  const ipc::ShownDocument shown = documents_.shown(document.webview_label);
  // A document the layer has not named yet cannot be told apart from the one before it.
  if (shown.number != document.number || !shown.known()) return;
  platform::NativeWindow* window = find_(document.webview_label);
  if (!window) return;
  window->evaluate_script(shown.token, script);
}

}  // namespace orvel::shell
