#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/gtk/callback_guard.h"
#include "platform/windowing.h"

// The shell's side of the web-process module (web_extension/) that names every top-level document
// and gives it its `window.ipc`: where the engine finds the module, and what the module sends.
namespace orvel::platform::gtk {

// The folder that holds the module: "web-extensions" next to the executable (the build tree), then
// the installed folder at its place relative to the executable's folder. Nullopt, after one line
// on standard error, when none holds it: pages then have no `window.ipc`.
[[nodiscard]] std::optional<std::string> ipc_extension_folder();

// Loads the module into the web processes of `context`. Call before its first web view loads.
void load_ipc_extension(WebKitWebContext* context, const std::string& folder);

// Hands each text that the module forwards for `view` to `handler`, on the main thread, with the
// document that posted it and its URL.
void connect_ipc_messages(WebKitWebView* view, MessageHandler handler, CallbackGuard& guard);

// `script` made to run only in the document whose token is `document_token`: the document's own
// token property, which no script can change, is checked first. Nothing when `document_token` is
// not a token.
[[nodiscard]] std::optional<std::string> only_in_document(std::string_view document_token,
                                                          std::string_view script);

// The document a "user-message-received" message of the module names as started, or nothing when
// the message is another.
[[nodiscard]] std::optional<PageDocument> started_document(WebKitUserMessage* message);

}  // namespace orvel::platform::gtk
