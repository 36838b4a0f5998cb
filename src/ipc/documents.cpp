#include "ipc/documents.h"

namespace orvel::ipc {

ShownDocument Documents::shown(std::string_view webview_label) const {
  const support::MutexLock lock(mutex_);
  const auto it = shown_.find(webview_label);
  return it == shown_.end() ? ShownDocument{} : it->second;
}

DocumentNumber Documents::current(std::string_view webview_label) const {
  const support::MutexLock lock(mutex_);
  const auto it = shown_.find(webview_label);
  return it == shown_.end() ? 0 : it->second.number;
}

DocumentNumber Documents::sender(std::string_view webview_label,
                                 std::string_view sender_origin) const {
  const support::MutexLock lock(mutex_);
  const auto it = shown_.find(webview_label);
  if (it == shown_.end()) return 0;
  const ShownDocument& shown = it->second;
  // A known origin belongs to a committed document, so the number is at least 1.
  if (!shown.origin.empty() && shown.origin != sender_origin) return shown.number - 1;
  return shown.number;
}

DocumentNumber Documents::end_current(std::string_view webview_label,
                                      std::string_view next_origin) {
  const support::MutexLock lock(mutex_);
  auto it = shown_.find(webview_label);
  if (it == shown_.end()) it = shown_.emplace(std::string(webview_label), ShownDocument{}).first;
  it->second.origin = next_origin;
  return ++it->second.number;
}

}  // namespace orvel::ipc
