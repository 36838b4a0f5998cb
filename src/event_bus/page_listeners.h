#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "event_bus/event_target.h"
#include "event_bus/recipients.h"
#include "event_bus/scripts.h"
#include "ipc/documents.h"
#include "support/mutex.h"
#include "support/result.h"

namespace orvel::event_bus {

// The listeners that pages registered, per web view and event name, under one lock. A web view's
// records belong to the document that registered them: they go when that document ends.
class PageListeners {
 public:
  explicit PageListeners(const ipc::Documents& documents) : documents_(documents) {}

  // Records the listener for `document`, unless that document has already ended (the page that
  // asked has gone, and its successor never heard of the listener). Returns whether it did.
  bool add(const ipc::Document& document, std::string_view event, EventId id, EventTarget target);
  // Removes the listener `id` of `event` in every web view; an event left without listeners goes.
  void remove(std::string_view event, EventId id);
  // The web view's document has ended: its records go with it.
  void document_ended(std::string_view webview);

  // Whether some web view has a listener for `event` whose target is "Window" or "WebviewWindow"
  // with `window_label`.
  [[nodiscard]] bool has_window_listener(std::string_view window_label,
                                         std::string_view event) const;

  // Under the lock, for each of `webviews` in order that has listeners for `event`: `deliver` with
  // the document that registered them and the ids of those that `recipients` reaches (possibly
  // none). Stops at the first failure and returns it.
  using Deliver =
      std::function<support::Status(const ipc::Document& document, std::span<const EventId>)>;
  support::Status deliver(std::span<const std::string_view> webviews, std::string_view event,
                          const Recipients& recipients, const Deliver& deliver) const;

 private:
  using Listeners = std::vector<std::pair<EventTarget, EventId>>;
  using ByEvent = std::map<std::string, Listeners, std::less<>>;
  struct WebviewRecords {
    ipc::DocumentNumber document = 0;  // the document that registered them
    ByEvent events;
  };

  const ipc::Documents& documents_;
  mutable support::Mutex mutex_;
  // By web-view label.
  std::map<std::string, WebviewRecords, std::less<>> records_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::event_bus
