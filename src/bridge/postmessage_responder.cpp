/*
 * Turns one command answer into what the page gets for a fallback message: either a script
 * evaluated in the posting document or one message on a short-lived callback channel.
 * deliver_kept_answer sends kept bytes on the channel itself and otherwise defers to
 * deliver_fallback_answer, which postmessage_responder also wraps.
 */
#include "bridge/postmessage_responder.h"

#include <utility>

#include "bridge/answer_scripts.h"
#include "channels/channel_scripts.h"
#include "ipc/dispatch.h"

namespace orvel::bridge {
namespace {

// The JSON callback form of a command's JSON answer, or, for a text that is not one JSON value,
// its fault under the error identifier.
std::string json_form(const PostMessageRoute& route, std::string_view json_text) {
  auto script = json_callback_script(route.callback, json_text);
  if (auto* done = std::get_if<std::string>(&script)) return std::move(*done);
  // When the text yields no callback script, its fault text is sent to the error identifier
  // instead.
  const nlohmann::json fault = json_error_text(std::get<support::JsonError>(script));
  // The replace handler substitutes invalid UTF-8 rather than throwing, so this dump does not
  // throw on bad bytes.
  return json_callback_form(route.error,
                            fault.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void send_once(const channels::ChannelServices& services, const PostMessageRoute& route,
               channels::ChannelMessage message) {
  channels::Channel channel =
      channels::open_callback_channel(services, route.document, route.callback);
  (void)channel.send(std::move(message));  // a loop that has ended takes nothing
  channel.release();
}

bool channel_allowed(const PostMessageRoute& route) {
  return route.command != ipc::kChannelFetchCommand && !route.custom_protocol_ipc_blocked;
}

}  // namespace

void deliver_fallback_answer(const channels::ChannelServices& services,
                             const PostMessageRoute& route, ipc::CommandAnswer answer) {
  std::string script;
  if (auto* failure = std::get_if<ipc::FailureAnswer>(&answer)) {
    script = json_callback_form(
        route.error, failure->value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else if (auto* bytes = std::get_if<ipc::BytesAnswer>(&answer)) {
    if (channel_allowed(route)) return send_once(services, route, std::move(bytes->bytes));
    script = json_callback_form(route.callback, channels::byte_array_text(bytes->bytes));
  } else {
    auto& json = std::get<ipc::JsonAnswer>(answer);
    // Only text starting with '{' or '[' counts; "42", a quoted string or empty text goes through
    // json_form even when a channel is allowed.
    const bool structured =
        !json.text.empty() && (json.text.front() == '{' || json.text.front() == '[');
    if (channel_allowed(route) && structured)
      return send_once(services, route, channels::JsonText{std::move(json.text)});
    script = json_form(route, json.text);
  }
  (void)services.scripts.evaluate(route.document, std::move(script));
}

void deliver_kept_answer(const channels::ChannelServices& services, const PostMessageRoute& route,
                         const KeptAnswer& answer) {
  // Any other kept answer, or bytes with the channel barred, becomes a CommandAnswer and takes the
  // fallback path.
  if (const auto* bytes = std::get_if<SharedBytes>(&answer); bytes && channel_allowed(route))
    return send_once(services, route, bytes->bytes);
  deliver_fallback_answer(services, route, answer_of(answer));
}

ipc::Responder postmessage_responder(channels::ChannelServices services, PostMessageRoute route) {
  return ipc::Responder([services, route = std::move(route)](ipc::CommandAnswer answer) {
    deliver_fallback_answer(services, route, std::move(answer));
  });
}

}  // namespace orvel::bridge
