#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "events/event_target.h"
#include "events/recipients.h"
#include "events/scripts.h"
#include "support/result.h"

namespace orvel::events {

// The listeners that pages registered, per web view and event name, under one lock. A web view's
// records belong to the document that registered them: they go when another document replaces it.
class PageListeners {
 public:
  // Which document of a web view is current; grows each time a new one replaces it.
  [[nodiscard]] std::uint64_t document(std::string_view webview) const;

  // Records the listener, unless the web view's document is no longer `document` (the page that
  // asked has gone, and its successor never heard of the listener). Returns whether it did.
  bool add(std::string_view webview, std::uint64_t document, std::string_view event, EventId id,
           EventTarget target);
  // Removes the listener `id` of `event` in every web view; an event left without listeners goes.
  void remove(std::string_view event, EventId id);
  // A new top-level document replaced the web view's: its records go with the old one.
  void document_replaced(std::string_view webview);

  // Whether some web view has a listener for `event` whose target is "Window" or "WebviewWindow"
  // with `window_label`.
  [[nodiscard]] bool has_window_listener(std::string_view window_label,
                                         std::string_view event) const;

  // Under the lock, for each of `webviews` in order that has listeners for `event`: `deliver` with
  // the web view and the ids of those that `recipients` reaches (possibly none). Stops at the first
  // failure and returns it.
  using Deliver =
      std::function<support::Status(std::string_view webview, std::span<const EventId>)>;
  support::Status deliver(std::span<const std::string_view> webviews, std::string_view event,
                          const Recipients& recipients, const Deliver& deliver) const;

 private:
  using Listeners = std::vector<std::pair<EventTarget, EventId>>;
  using ByEvent = std::map<std::string, Listeners, std::less<>>;

  mutable std::mutex mutex_;
  std::map<std::string, ByEvent, std::less<>> records_;          // by web-view label
  std::map<std::string, std::uint64_t, std::less<>> documents_;  // by web-view label
};

}  // namespace orvel::events
