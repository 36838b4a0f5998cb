#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvel::event_bus {

using EventId = std::uint32_t;

// Window properties of a document's event listeners: the function that delivery scripts call, and
// the object that listen scripts fill. Fixed names, also written into the event-initialisation
// script of every page.
inline constexpr std::string_view kListenersFunctionName =
    "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view kListenersObjectName =
    "__internal_unstable_listeners_object_id__";

// Records, in the calling document, the listener `id` of `event` with its target (JSON text,
// written as the payload below is) and the callback identifier of its handler. The name must
// follow the event-name rule: it stands in single quotes unescaped.
[[nodiscard]] std::string listen_script(std::string_view event, EventId id,
                                        std::string_view target_json, std::uint32_t handler_id);

// Hands one event to a document's listeners function with the identifiers of the listeners it
// reaches there ("[]" for none); `payload_json` is inserted as a literal of the same value (as it
// stands but for "__proto__" member names, support/script_json).
[[nodiscard]] std::string delivery_script(std::string_view event, std::string_view payload_json,
                                          std::span<const EventId> ids);

}  // namespace orvel::event_bus
