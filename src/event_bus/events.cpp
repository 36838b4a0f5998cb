/*
 * Connects the event bus to pages and native code. A page listener is registered by running a
 * script in its document and then recording it. A native listener is stored directly. Both kinds
 * draw ids from the same `next_id()`. An emit serializes the payload once and checks the event
 * name. It then delivers to page documents from inside the web-view registry's callback, and
 * finally delivers to native listeners.
 */
#include "event_bus/events.h"

#include "event_bus/event_name.h"

namespace orvel::event_bus {
namespace {

constexpr std::string_view kRuntimeError = "runtime error: ";

support::Error runtime_error(const support::Error& reason) {
  return support::make_error(std::string(kRuntimeError) + reason.message);
}

}  // namespace

support::Result<std::string> payload_text(const nlohmann::json& payload) {
  // `dump` throws when a string is not valid UTF-8 under its default error handling. That
  // exception becomes an ordinary failure here.
  try {
    return payload.dump();
  } catch (const nlohmann::json::exception& error) {
    return support::make_error(error.what());
  }
}

support::Result<EventId> Events::listen(const ipc::Document& document, std::string_view event,
                                        const EventTarget& target, std::uint32_t handler_id) {
  // The id is taken before the script runs because the script carries it. A failed evaluation uses
  // up the id without creating a record.
  const EventId id = next_id();
  if (auto sent =
          scripts_.evaluate(document, listen_script(event, id, target.to_json(), handler_id));
      !sent)
    return runtime_error(sent.error());
  // A document that ended meanwhile never ran the script: it gets no record.
  pages_.add(document, event, id, target);
  return id;
}

void Events::unlisten(std::string_view event, EventId id) {
  pages_.remove(event, id);
}

support::Status Events::emit(std::string_view event, const nlohmann::json& payload) {
  return emit_to(EventTarget::any(), event, payload);
}

support::Status Events::emit_to(const EventTarget& target, std::string_view event,
                                const nlohmann::json& payload) {
  auto text = payload_text(payload);
  if (!text) return std::move(text).error();
  return emit_json(event, Recipients::of(target), std::move(text).value());
}

support::Status Events::emit_json(std::string_view event, const Recipients& recipients,
                                  std::string payload_json) {
  // The name is checked before anything is delivered, so an emit with a bad name reaches no
  // listener of either kind.
  if (!is_valid_event_name(event))
    return support::make_error(std::string(kIllegalEventName) + std::string(event));
  support::Status delivered = support::Unit{};
  // The web-view registry first, then the listener records.
  webviews_.with_webviews([&](std::span<const std::string_view> labels) {
    // Page delivery runs inside the registry callback, so `pages_.deliver` sees the labels as they
    // are during that call.
    delivered = pages_.deliver(
        labels, event, recipients,
        [&](const ipc::Document& document, std::span<const EventId> ids) -> support::Status {
          auto sent = scripts_.evaluate(document, delivery_script(event, payload_json, ids));
          if (!sent) return runtime_error(sent.error());
          return support::Unit{};
        });
  });
  // A page delivery failure returns before native listeners run, so natives hear an event only
  // when page delivery succeeded.
  if (!delivered) return delivered;
  natives_.emit(std::string(event), recipients, std::move(payload_json));
  return support::Unit{};
}

EventId Events::listen_native(std::string_view event, EventTarget target,
                              NativeListeners::Handler handler) {
  const EventId id = next_id();
  natives_.add(event, id, std::move(target), std::move(handler));
  return id;
}

}  // namespace orvel::event_bus
