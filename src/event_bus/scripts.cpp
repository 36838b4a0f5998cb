/*
 * Builds the JavaScript text the shell runs in pages. listen_script creates, under fixed window
 * properties, a store per event name and puts the listener in it under its numeric id.
 * delivery_script calls the page's listeners function with the event, the payload and the reached
 * ids. Both wrap their code in an immediately invoked function so its constants stay out of the
 * page's global scope.
 */
#include "event_bus/scripts.h"

#include "support/script_json.h"

namespace orvel::event_bus {

std::string listen_script(std::string_view event, EventId id, std::string_view target_json,
                          std::uint32_t handler_id) {
  const std::string listeners = "window['" + std::string(kListenersObjectName) + "']";
  const std::string name = "'" + std::string(event) + "'";
  std::string out = "(function () {\n";
  out += "  if (" + listeners + " === void 0) {\n";
  // A property defined with only a value is non-writable and non-configurable, so page code cannot
  // replace the store once made.
  out += "    Object.defineProperty(window, '" + std::string(kListenersObjectName) +
         "', { value: Object.create(null) });\n";
  out += "  }\n";
  out += "  if (" + listeners + "[" + name + "] === void 0) {\n";
  out += "    Object.defineProperty(" + listeners + ", " + name +
         ", { value: Object.create(null) });\n";
  out += "  }\n";
  out += "  const eventListeners = " + listeners + "[" + name + "];\n";
  out += "  const listener = {\n";
  out += "    target: ";
  support::append_json_expression(out, target_json);
  out += ",\n";
  out += "    handlerId: " + std::to_string(handler_id) + "\n";
  out += "  };\n";
  // Listener entries are configurable, unlike the stores, so the page can delete one when it drops
  // the handler.
  out += "  Object.defineProperty(eventListeners, '" + std::to_string(id) +
         "', { value: listener, configurable: true });\n";
  out += "})()";
  return out;
}

std::string delivery_script(std::string_view event, std::string_view payload_json,
                            std::span<const EventId> ids) {
  std::string list = "[";
  // Writes the ids comma-separated; for example ids 3 and 7 give "[3,7]", and no ids give "[]".
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) list += ',';
    list += std::to_string(ids[i]);
  }
  list += ']';
  // "fn && fn(...)" skips delivery quietly when the page has no listeners function.
  std::string out = "(function () { const fn = window['" + std::string(kListenersFunctionName) +
                    "']; fn && fn({event: '" + std::string(event) + "', payload: ";
  support::append_json_expression(out, payload_json);
  out += "}, " + list + ") })()";
  return out;
}

}  // namespace orvel::event_bus
