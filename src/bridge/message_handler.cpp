#include "bridge/message_handler.h"

#include <utility>

#include "bridge/answer_scripts.h"
#include "bridge/fallback_message.h"
#include "bridge/postmessage_responder.h"

namespace orvel::bridge {

FallbackMessageHandler::FallbackMessageHandler(const AcceptancePath& acceptance,
                                               FindCaller find_caller,
                                               ipc::ChannelServices services)
    : acceptance_(acceptance), find_caller_(std::move(find_caller)), services_(services) {}

void FallbackMessageHandler::operator()(std::string_view webview_label,
                                        std::string_view document_url,
                                        std::string_view text) const {
  auto caller = find_caller_(webview_label);
  if (!caller) return;
  auto read = read_fallback_message(text);
  if (auto* fault = std::get_if<support::JsonError>(&read)) {
    // Nothing else: no callback runs, and the page's call stays pending.
    (void)services_.scripts.evaluate(webview_label, console_error_script(json_error_text(*fault)));
    return;
  }
  auto document = support::Url::parse(document_url);
  if (!document) return;
  auto& message = std::get<FallbackMessage>(read);
  PostMessageRoute route{
      .webview_label = std::string(webview_label),
      .command = message.command,
      .callback = message.callback,
      .error = message.error,
      .custom_protocol_ipc_blocked = message.options.custom_protocol_ipc_blocked,
  };
  acceptance_.accept(std::move(caller),
                     command_request_of(std::move(message), std::move(document).value()),
                     postmessage_responder(services_, std::move(route)));
}

}  // namespace orvel::bridge
