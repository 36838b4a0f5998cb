/*
 * Keeps page listeners per web-view label together with a per-label document counter, both under
 * one mutex. add succeeds only when the number it carries equals the current counter, so a caller
 * reads document() first and passes that number on. document_replaced bumps the counter and drops
 * the label's records in one step, so an add carrying the old number is refused. deliver walks the
 * given labels in order and reports the reached ids per label while the lock is held.
 */
#include "events/page_listeners.h"

#include <algorithm>

namespace orvel::events {

std::uint64_t PageListeners::document(std::string_view webview) const {
  std::lock_guard lock(mutex_);
  const auto it = documents_.find(webview);
  // A label never replaced counts as document 0.
  return it == documents_.end() ? 0 : it->second;
}

bool PageListeners::add(std::string_view webview, std::uint64_t document, std::string_view event,
                        EventId id, EventTarget target) {
  std::lock_guard lock(mutex_);
  const auto current = documents_.find(webview);
  // For example, after two replacements the counter is 2, so an add carrying 1 is refused and
  // nothing is recorded.
  if ((current == documents_.end() ? 0 : current->second) != document) return false;
  auto view = records_.try_emplace(std::string(webview)).first;
  auto listeners = view->second.try_emplace(std::string(event)).first;
  listeners->second.emplace_back(std::move(target), id);
  return true;
}

void PageListeners::remove(std::string_view event, EventId id) {
  std::lock_guard lock(mutex_);
  for (auto& [label, by_event] : records_) {
    const auto listeners = by_event.find(event);
    if (listeners == by_event.end()) continue;
    std::erase_if(listeners->second, [id](const auto& entry) { return entry.second == id; });
    // An event name left without listeners is erased so later lookups skip it.
    if (listeners->second.empty()) by_event.erase(listeners);
  }
}

void PageListeners::document_replaced(std::string_view webview) {
  std::lock_guard lock(mutex_);
  // operator[] starts an unknown label at 0, so its first replacement makes it 1.
  ++documents_[std::string(webview)];
  if (const auto it = records_.find(webview); it != records_.end()) records_.erase(it);
}

bool PageListeners::has_window_listener(std::string_view window_label,
                                        std::string_view event) const {
  std::lock_guard lock(mutex_);
  for (const auto& [label, by_event] : records_) {
    const auto listeners = by_event.find(event);
    if (listeners == by_event.end()) continue;
    for (const auto& [target, id] : listeners->second) {
      // Only these two kinds count: an AnyLabel or Webview listener with the same label does not
      // make this true.
      if ((target.kind == TargetKind::window || target.kind == TargetKind::webview_window) &&
          target.label == window_label)
        return true;
    }
  }
  return false;
}

support::Status PageListeners::deliver(std::span<const std::string_view> webviews,
                                       std::string_view event, const Recipients& recipients,
                                       const Deliver& deliver) const {
  std::lock_guard lock(mutex_);
  std::vector<EventId> ids;
  for (const std::string_view webview : webviews) {
    const auto view = records_.find(webview);
    if (view == records_.end()) continue;
    const auto listeners = view->second.find(event);
    if (listeners == view->second.end()) continue;
    ids.clear();
    for (const auto& [target, id] : listeners->second) {
      if (reaches(recipients, target)) ids.push_back(id);
    }
    // The callback gets only the label; the lock is held during it, so document_replaced waits
    // until this emit is done.
    if (auto sent = deliver(webview, ids); !sent) return sent;
  }
  return support::Unit{};
}

}  // namespace orvel::events
