// Event names, event targets and the event commands.
// - The whole input as a name, against a reference reading of the rule: valid UTF-8 whose every
//   character is alphabetic or numeric by ICU's Unicode data (Alphabetic, Nd, Nl, No), or one of
//   "-", "/", ":", "_". An accepted name holds nothing that would end its single-quoted place in
//   a script; the argument reader agrees with the rule and refuses with its one text.
// - The input as JSON, read as the page's arguments: its "target" member against a reference
//   reading of the target rule (an object whose "kind" names one of the six kinds, with a text
//   "label" for the kinds that carry one); an accepted target written out reads back as itself.
// - The same arguments through listen, emit, emit_to and unlisten of the event set, with a real
//   `Events` over one web view "main": every failure names an argument the command reads (or is
//   an emit's refusal of a name), listen accepts exactly what its readers accept, a listener
//   hears a plain emit and an emit to its own target, and after unlisten neither.

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_call.h"
#include "event_bus/event_name.h"
#include "event_bus/event_target.h"
#include "event_bus/events.h"
#include "fakes/fake_webview_scripts.h"
#include "sets/event/event_set.h"

namespace {

using nlohmann::json;
using orvel::fuzz::check;
namespace event_bus = orvel::event_bus;
namespace ipc = orvel::ipc;

bool reference_alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool reference_valid_name(std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;  // not UTF-8
    if (!(reference_alphanumeric(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  }
  return true;
}

void check_name(std::string_view text) {
  const bool valid = event_bus::is_valid_event_name(text);
  check(valid == reference_valid_name(text), "the name rule is the reference's", text);
  const auto read = event_bus::EventName::from_argument(json(std::string(text)));
  check(read.ok() == valid, "the argument reader follows the name rule", text);
  if (!read) {
    check(read.error().message == event_bus::kEventNameRefusal,
          "a name is refused with the rule's text", read.error().message);
    return;
  }
  check(read->text() == text, "an accepted name is the text given", text);
  for (const std::string_view breaking : {"'", "\\", "\n", "\r", "\u2028", "\u2029"}) {
    check(text.find(breaking) == std::string_view::npos, "a name stands in single quotes", text);
  }
}

// The target rule, read from the documented shape; none for a refused value.
std::optional<event_bus::EventTarget> reference_target(const json& value) {
  constexpr std::array<std::pair<std::string_view, event_bus::TargetKind>, 6> kKinds{{
      {"Any", event_bus::TargetKind::any},
      {"AnyLabel", event_bus::TargetKind::any_label},
      {"App", event_bus::TargetKind::app},
      {"Window", event_bus::TargetKind::window},
      {"Webview", event_bus::TargetKind::webview},
      {"WebviewWindow", event_bus::TargetKind::webview_window},
  }};
  if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) return {};
  const std::string kind = value["kind"].get<std::string>();
  for (const auto& [name, target_kind] : kKinds) {
    if (name != kind) continue;
    const bool labelled =
        target_kind != event_bus::TargetKind::any && target_kind != event_bus::TargetKind::app;
    if (!labelled) return event_bus::EventTarget{target_kind, {}};
    if (!value.contains("label") || !value["label"].is_string()) return {};
    return event_bus::EventTarget{target_kind, value["label"].get<std::string>()};
  }
  return {};
}

void check_target(const json& value) {
  const auto read = event_bus::EventTarget::from_argument(value);
  const auto expected = reference_target(value);
  check(read.ok() == expected.has_value(), "the target reader follows the rule", value.dump());
  if (!read) {
    const std::string& message = read.error().message;
    check(message == "missing field `kind`" || message == "missing field `label`" ||
              message.starts_with("unknown variant `") || message.starts_with("invalid type: "),
          "a target is refused in the JSON reader's words", message);
    return;
  }
  check(read.value() == *expected, "the target is the rule's", value.dump());
  const std::string written = read->to_json();
  const auto again = orvel::fuzz::json_of(written);
  check(again.has_value(), "a written target is JSON", written);
  const auto reread = event_bus::EventTarget::from_argument(*again);
  check(reread.ok() && reread.value() == read.value(), "a written target reads back", written);
}

// One web view, "main".
class OneWebview final : public event_bus::WebviewDirectory {
 public:
  void with_webviews(
      const std::function<void(std::span<const std::string_view>)>& visit) const override {
    const std::array<std::string_view, 1> labels{"main"};
    visit(labels);
  }
};

// The listener ids the last delivery script handed to "main" names ("[0,3]" at its end).
std::string last_delivery_ids(const orvel::fakes::FakeWebviewScripts& scripts) {
  const auto handed = scripts.handed();
  check(!handed.empty() && handed.back().first == "main", "an emit reaches the one web view");
  const std::string& script = handed.back().second;
  const std::size_t end = script.rfind(") })()");
  const std::size_t begin = script.rfind(", [", end);
  check(begin != std::string::npos && end != std::string::npos, "a delivery script", script);
  return script.substr(begin + 2, end - begin - 2);
}

void check_commands(const json& args) {
  orvel::fakes::FakeWebviewScripts scripts;
  OneWebview webviews;
  const ipc::Documents documents;
  event_bus::Events events(scripts, webviews, documents);
  ipc::Services services;
  services.provide<event_bus::Events>(&events);
  const ipc::ServiceSet set = orvel::sets::event::event_set();
  const auto caller = std::make_shared<ipc::Caller>(ipc::Caller{"main", "main"});
  const auto call = [&](const std::string& command) {
    return orvel::fuzz::call_command(set, command, args, services, caller);
  };

  const auto listened = call("listen");
  if (const auto failure = orvel::fuzz::failure_of(listened)) {
    orvel::fuzz::check_failure_form(*failure, "listen", {"event", "target", "handler"});
  }
  // The readers listen uses, in its order: listen accepts exactly what they all accept.
  const bool readable =
      args.is_object() && args.contains("event") &&
      event_bus::EventName::from_argument(args["event"]).ok() && args.contains("target") &&
      event_bus::EventTarget::from_argument(args["target"]).ok() && args.contains("handler") &&
      ipc::ArgumentType<std::uint32_t>::convert(args["handler"]).ok();
  check(readable == !orvel::fuzz::failure_of(listened).has_value(),
        "listen accepts what its readers accept", args.dump());

  const auto emitted = call("emit");
  const auto emitted_to = call("emit_to");
  for (const auto& [command, answer] : {std::pair{"emit", &emitted}, {"emit_to", &emitted_to}}) {
    if (const auto failure = orvel::fuzz::failure_of(*answer)) {
      orvel::fuzz::check_failure_form(*failure, command, {"event", "target", "payload"});
    }
  }
  if (readable) {
    // One listener, id 0: a plain emit and an emit to its own target both reach it.
    check(std::get<ipc::JsonAnswer>(listened).text == "0", "the first listener is 0");
    check(!orvel::fuzz::failure_of(emitted), "a listened name can be emitted", args.dump());
    check(!orvel::fuzz::failure_of(emitted_to), "a listened target can be emitted to");
    (void)call("emit");
    check(last_delivery_ids(scripts) == "[0]", "a plain emit reaches every listener", args.dump());
    (void)call("emit_to");
    check(last_delivery_ids(scripts) == "[0]", "an emit to a target reaches its listener",
          args.dump());
    json removal = args;
    removal["eventId"] = 0;
    check(!orvel::fuzz::failure_of(
              orvel::fuzz::call_command(set, "unlisten", removal, services, caller)),
          "a listener can be removed");
    // With no listener of the name left, the web view gets no script at all.
    const std::size_t before = scripts.handed().size();
    (void)call("emit");
    check(scripts.handed().size() == before, "a removed listener hears nothing", args.dump());
  }
  const auto removed = call("unlisten");
  if (const auto failure = orvel::fuzz::failure_of(removed)) {
    orvel::fuzz::check_failure_form(*failure, "unlisten", {"event", "eventId"});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orvel::fuzz::text_of(data, size);
  check_name(text);
  const auto args = orvel::fuzz::json_of(text);
  if (!args) return 0;
  if (args->is_object() && args->contains("target")) check_target((*args)["target"]);
  check_commands(*args);
  return 0;
}
