#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "event_bus/event_target.h"
#include "event_bus/native_listeners.h"
#include "event_bus/page_listeners.h"
#include "event_bus/recipients.h"
#include "event_bus/scripts.h"
#include "ipc/webview_scripts.h"
#include "support/result.h"

namespace orvel::event_bus {

// The web views of the window shell, as emits visit them.
class WebviewDirectory {
 public:
  virtual ~WebviewDirectory() = default;
  // Calls `visit` with the labels of the web views that exist, in the shell's order, while none
  // can be added or removed. Callable from any thread.
  virtual void with_webviews(
      const std::function<void(std::span<const std::string_view>)>& visit) const = 0;
};

// The shell's named events: page listeners registered through the event commands, native
// listeners, and emits that reach both. Callable from any thread.
class Events {
 public:
  static constexpr std::string_view kServiceName = "events";
  Events(ipc::WebviewScripts& scripts, const WebviewDirectory& webviews,
         const ipc::Documents& documents)
      : scripts_(scripts), webviews_(webviews), pages_(documents) {}

  // Registers a listener of the document: draws the next id (used up even when this fails), runs
  // the listen script in the page, then records the listener for that document (nothing when it
  // has ended meanwhile). Fails with "runtime error: ..." when the script cannot be handed to the
  // web view.
  [[nodiscard]] support::Result<EventId> listen(const ipc::Document& document,
                                                std::string_view event, const EventTarget& target,
                                                std::uint32_t handler_id);
  // Removes the listener from the records of every web view; the page drops its handler itself.
  void unlisten(std::string_view event, EventId id);

  // To every listener of the name.
  [[nodiscard]] support::Status emit(std::string_view event, const nlohmann::json& payload);
  // To the listeners that the target reaches; "Any" is a plain emit.
  [[nodiscard]] support::Status emit_to(const EventTarget& target, std::string_view event,
                                        const nlohmann::json& payload);
  // The shell's own emits: `payload_json` is written already.
  [[nodiscard]] support::Status emit_json(std::string_view event, const Recipients& recipients,
                                          std::string payload_json);

  // Whether a page listens to `event` with the target "Window" or "WebviewWindow" of the window.
  [[nodiscard]] bool has_window_listener(std::string_view window_label,
                                         std::string_view event) const {
    return pages_.has_window_listener(window_label, event);
  }
  // The web view's document has ended: its listeners go with it.
  void document_ended(std::string_view webview) { pages_.document_ended(webview); }

  // A listener inside the process, under the same ids as the pages' listeners.
  EventId listen_native(std::string_view event, EventTarget target,
                        NativeListeners::Handler handler);
  void unlisten_native(std::string_view event, EventId id) { natives_.remove(event, id); }

 private:
  EventId next_id() { return next_id_.fetch_add(1, std::memory_order_relaxed); }

  ipc::WebviewScripts& scripts_;
  const WebviewDirectory& webviews_;
  std::atomic<EventId> next_id_ = 0;  // never reused while the process runs
  PageListeners pages_;
  NativeListeners natives_;
};

// The payload as compact JSON text, or the writer's failure.
[[nodiscard]] support::Result<std::string> payload_text(const nlohmann::json& payload);

}  // namespace orvel::event_bus
