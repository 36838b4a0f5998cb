/*
 * Registers the core "event" command set. Each command reads its named arguments and calls the
 * shell's event_bus::Events service taken from the call's services. listen answers the id Events
 * returns. unlisten answers null without reading Events' result. emit and emit_to turn a failed
 * status into the call's failure, and answer null otherwise.
 */
#include "sets/event/event_set.h"

#include <cstdint>
#include <optional>
#include <string>

#include "embedded_text.h"
#include "event_bus/event_name.h"
#include "event_bus/event_target.h"
#include "event_bus/events.h"

namespace orvel::sets::event {
namespace {

using event_bus::EventName;
using event_bus::EventTarget;

std::optional<ipc::CommandAnswer> answer(const support::Status& done) {
  // A failed status fails the call through value_or_fail; success answers null.
  ipc::value_or_fail(done);
  return ipc::answer_json(nullptr);
}

std::optional<ipc::CommandAnswer> listen(ipc::CommandContext& call) {
  const auto event = call.args().required<EventName>("event");
  const auto target = call.args().required<EventTarget>("target");
  const auto handler = call.args().required<std::uint32_t>("handler");
  // The listener is registered for the calling document, and the id answered is the one the page
  // later passes as "eventId" to unlisten.
  return ipc::answer_json(ipc::value_or_fail(call.services().get<event_bus::Events>().listen(
      call.calling_document(), event.text(), target, handler)));
}

std::optional<ipc::CommandAnswer> unlisten(ipc::CommandContext& call) {
  const auto event = call.args().required<EventName>("event");
  const auto id = call.args().required<std::uint32_t>("eventId");
  // The outcome of unlisten is not read, so the call answers null in every case.
  call.services().get<event_bus::Events>().unlisten(event.text(), id);
  return ipc::answer_json(nullptr);
}

std::optional<ipc::CommandAnswer> emit(ipc::CommandContext& call) {
  const auto event = call.args().required<EventName>("event");
  const auto payload = call.args().optional<nlohmann::json>("payload");
  // A missing "payload" is emitted as JSON null.
  return answer(
      call.services().get<event_bus::Events>().emit(event.text(), payload.value_or(nullptr)));
}

std::optional<ipc::CommandAnswer> emit_to(ipc::CommandContext& call) {
  const auto target = call.args().required<EventTarget>("target");
  const auto event = call.args().required<EventName>("event");
  const auto payload = call.args().optional<nlohmann::json>("payload");
  return answer(call.services().get<event_bus::Events>().emit_to(target, event.text(),
                                                                 payload.value_or(nullptr)));
}

}  // namespace

ipc::ServiceSet event_set() {
  ipc::ServiceSet set{.name = "event"};
  // All four commands run asynchronously.
  set.commands["listen"] = {ipc::Execution::async, &listen};
  set.commands["unlisten"] = {ipc::Execution::async, &unlisten};
  set.commands["emit"] = {ipc::Execution::async, &emit};
  set.commands["emit_to"] = {ipc::Execution::async, &emit_to};
  // The page script comes from embedded text, not from a file at run time.
  set.page_script = std::string(embedded::service_sets_event_set_js);
  return set;
}

}  // namespace orvel::sets::event
