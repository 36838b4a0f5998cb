/*
 * Turns texts posted by a page into command calls answered by scripts. The posting document is
 * looked up by its token, and a text that does not read as a fallback message gets only a
 * console.error script. A message with the process's key is first offered to BridgeCalls under
 * (label, document, callback, error); if the same call already came over the bridge, its kept
 * answer is delivered instead. Otherwise the call goes through the shared AcceptancePath with a
 * postMessage responder.
 */
#include "bridge/message_handler.h"

#include <utility>

#include "bridge/answer_scripts.h"
#include "bridge/fallback_message.h"
#include "bridge/postmessage_responder.h"

namespace orvel::bridge {

std::optional<support::Url> message_origin(const platform::PageDocument& sender,
                                           std::string_view document_url) {
  auto origin = support::Url::parse(sender.origin);  // "null" is no URL
  if (!origin) return std::nullopt;
  auto document = support::Url::parse(document_url);
  if (document && document->scheme() == origin->scheme() && document->origin() == sender.origin)
    return std::move(document).value();
  return std::move(origin).value();
}

FallbackMessageHandler::FallbackMessageHandler(const AcceptancePath& acceptance,
                                               FindPoster find_poster, BridgeCalls& bridge_calls,
                                               channels::ChannelServices services)
    : acceptance_(acceptance),
      find_poster_(std::move(find_poster)),
      bridge_calls_(bridge_calls),
      services_(services) {}

void FallbackMessageHandler::operator()(std::string_view webview_label,
                                        const platform::PageDocument& sender,
                                        std::string_view document_url,
                                        std::string_view text) const {
  auto calling = find_poster_(webview_label, sender.token);
  // A message whose document cannot be placed is dropped silently.
  if (!calling.caller || calling.document == ipc::kNoDocument) return;
  ipc::Document poster{std::string(webview_label), calling.document};
  auto read = read_fallback_message(text);
  if (auto* fault = std::get_if<support::JsonError>(&read)) {
    // Nothing else: no callback runs, and the page's call stays pending.
    (void)services_.scripts.evaluate(poster, console_error_script(json_error_text(*fault)));
    return;
  }
  auto& message = std::get<FallbackMessage>(read);
  // The route copies the command and ids before the message is moved into the request.
  PostMessageRoute route{
      .document = poster,
      .command = message.command,
      .callback = message.callback,
      .error = message.error,
      .custom_protocol_ipc_blocked = message.options.custom_protocol_ipc_blocked,
  };
  auto request = command_request_of(std::move(message), message_origin(sender, document_url));
  request.document = calling.document;
  if (acceptance_.key_matches(request.invoke_key)) {
    // The lookup runs only for the process's key, matching IpcSchemeHandler, which records only
    // such calls.
    BridgeCalls::Deliver resend = [services = services_, route](const KeptAnswer& answer) {
      deliver_kept_answer(services, route, answer);
    };
    if (bridge_calls_.answer_resend(
            {std::move(poster.webview_label), request.document, request.callback, request.error},
            resend))
      return;  // the bridge received it: its answer, never a second run
  }
  acceptance_.accept(std::move(calling.caller), std::move(request),
                     postmessage_responder(services_, std::move(route)));
}

}  // namespace orvel::bridge
