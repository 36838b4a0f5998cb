/*
 * Holds page listeners per web-view label, each label's records stamped with the number of the
 * document that registered them. add checks that the document is current under the same lock that
 * document_ended takes, so the two never interleave. deliver walks the caller's web-view list in
 * order, gathers the reached ids per web view and calls back while still holding the lock, so
 * records cannot change during one emit.
 */
#include "event_bus/page_listeners.h"

#include <algorithm>

namespace orvel::event_bus {

bool PageListeners::add(const ipc::Document& document, std::string_view event, EventId id,
                        EventTarget target) {
  const support::MutexLock lock(mutex_);
  // Under the lock: a document that ends after this check has its records dropped after it.
  if (!documents_.is_current(document)) return false;
  auto view = records_.try_emplace(document.webview_label).first;
  // Records stamped with another document number are discarded and restarted for this one, so one
  // label never mixes listeners of two documents.
  if (view->second.document != document.number) view->second = {document.number, {}};
  auto listeners = view->second.events.try_emplace(std::string(event)).first;
  listeners->second.emplace_back(std::move(target), id);
  return true;
}

void PageListeners::remove(std::string_view event, EventId id) {
  const support::MutexLock lock(mutex_);
  for (auto& [label, view] : records_) {
    const auto listeners = view.events.find(event);
    if (listeners == view.events.end()) continue;
    // No web view is given, so every label is scanned; an event name left empty is erased so later
    // lookups skip it.
    std::erase_if(listeners->second, [id](const auto& entry) { return entry.second == id; });
    if (listeners->second.empty()) view.events.erase(listeners);
  }
}

void PageListeners::document_ended(std::string_view webview) {
  const support::MutexLock lock(mutex_);
  if (const auto it = records_.find(webview); it != records_.end()) records_.erase(it);
}

bool PageListeners::has_window_listener(std::string_view window_label,
                                        std::string_view event) const {
  const support::MutexLock lock(mutex_);
  for (const auto& [label, view] : records_) {
    const auto listeners = view.events.find(event);
    if (listeners == view.events.end()) continue;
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
  const support::MutexLock lock(mutex_);
  std::vector<EventId> ids;
  for (const std::string_view webview : webviews) {
    const auto view = records_.find(webview);
    if (view == records_.end()) continue;
    const auto listeners = view->second.events.find(event);
    if (listeners == view->second.events.end()) continue;
    ids.clear();
    for (const auto& [target, id] : listeners->second) {
      if (reaches(recipients, target)) ids.push_back(id);
    }
    // Hands on the label with the stamped document number, not a fresh lookup; the first failing
    // callback ends the walk and later web views get nothing.
    if (auto sent = deliver({view->first, view->second.document}, ids); !sent) return sent;
  }
  return support::Unit{};
}

}  // namespace orvel::event_bus
