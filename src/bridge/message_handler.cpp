#include "bridge/message_handler.h"

#include <utility>

#include "bridge/answer_scripts.h"
#include "bridge/fallback_message.h"
#include "bridge/postmessage_responder.h"

namespace orvel::bridge {

FallbackMessageHandler::FallbackMessageHandler(const AcceptancePath& acceptance,
                                               FindCaller find_caller,
                                               channels::ChannelServices services)
    : acceptance_(acceptance), find_caller_(std::move(find_caller)), services_(services) {}

void FallbackMessageHandler::operator()(std::string_view webview_label,
                                        std::string_view document_url,
                                        std::string_view document_origin,
                                        std::string_view text) const {
  auto calling = find_caller_(webview_label, document_origin);
  if (!calling.caller) return;
  ipc::Document sender{std::string(webview_label), calling.document};
  auto read = read_fallback_message(text);
  if (auto* fault = std::get_if<support::JsonError>(&read)) {
    // Nothing else: no callback runs, and the page's call stays pending.
    (void)services_.scripts.evaluate(sender, console_error_script(json_error_text(*fault)));
    return;
  }
  auto url = support::Url::parse(document_url);
  if (!url) return;
  auto& message = std::get<FallbackMessage>(read);
  PostMessageRoute route{
      .document = std::move(sender),
      .command = message.command,
      .callback = message.callback,
      .error = message.error,
      .custom_protocol_ipc_blocked = message.options.custom_protocol_ipc_blocked,
  };
  auto request = command_request_of(std::move(message), std::move(url).value());
  request.document = calling.document;
  acceptance_.accept(std::move(calling.caller), std::move(request),
                     postmessage_responder(services_, std::move(route)));
}

}  // namespace orvel::bridge
