/*
 * Tracks, per web view under one mutex, the current document's number, token and origin, and the
 * tokens of recently ended documents. end_current advances the number, and identify later names
 * the new document.
 */
#include "ipc/documents.h"

namespace orvel::ipc {

ShownDocument Documents::shown(std::string_view webview_label) const {
  const support::MutexLock lock(mutex_);
  const auto it = webviews_.find(webview_label);
  return it == webviews_.end() ? ShownDocument{} : it->second.shown;
}

DocumentNumber Documents::current(std::string_view webview_label) const {
  const support::MutexLock lock(mutex_);
  const auto it = webviews_.find(webview_label);
  return it == webviews_.end() ? 0 : it->second.shown.number;
}

DocumentNumber Documents::sender(std::string_view webview_label,
                                 std::string_view sender_origin) const {
  const support::MutexLock lock(mutex_);
  const auto it = webviews_.find(webview_label);
  if (it == webviews_.end()) return kNoDocument;
  const ShownDocument& shown = it->second.shown;
  if (shown.known() && shown.origin == sender_origin) return shown.number;
  // A request that fails that match goes to the document before. With document 3 not yet
  // identified the answer is 2, and before document 1 there is none.
  return shown.number == 0 ? kNoDocument : shown.number - 1;
}

DocumentNumber Documents::poster(std::string_view webview_label, std::string_view token) const {
  const support::MutexLock lock(mutex_);
  const auto it = webviews_.find(webview_label);
  // An empty token never matches, so a current document not yet identified, whose token is empty,
  // cannot claim a message.
  if (it == webviews_.end() || token.empty()) return kNoDocument;
  if (it->second.shown.token == token) return it->second.shown.number;
  for (const auto& [ended_token, number] : it->second.ended) {
    if (ended_token == token) return number;
  }
  return kNoDocument;
}

DocumentNumber Documents::end_current(std::string_view webview_label) {
  const support::MutexLock lock(mutex_);
  WebviewDocuments& view = webviews_.try_emplace(std::string(webview_label)).first->second;
  if (view.shown.known()) {
    view.ended.emplace_back(std::move(view.shown.token), view.shown.number);
    // Only an identified document is kept, and only the newest kEndedKept (16) tokens stay
    // recognised.
    if (view.ended.size() > kEndedKept) view.ended.pop_front();
  }
  // Example: document 5 with token t becomes the ended pair (t, 5), and 6 is shown with no token
  // or origin until identify names it.
  view.shown = ShownDocument{view.shown.number + 1, {}, {}};
  return view.shown.number;
}

void Documents::identify(std::string_view webview_label, std::string token, std::string origin) {
  const support::MutexLock lock(mutex_);
  ShownDocument& shown = webviews_.try_emplace(std::string(webview_label)).first->second.shown;
  shown.token = std::move(token);
  shown.origin = std::move(origin);
}

}  // namespace orvel::ipc
