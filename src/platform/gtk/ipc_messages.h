#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/gtk/callback_guard.h"
#include "platform/windowing.h"

// The shell's side of the web-process module (web_extension/) that gives every top-level document
// its `window.ipc`: where the engine finds the module, and the texts the module forwards.
namespace orvel::platform::gtk {

// The folder that holds the module: "web-extensions" next to the executable (the build tree), then
// the installed folder at its place relative to the executable's folder. Nullopt, after one line
// on standard error, when none holds it: pages then have no `window.ipc`.
[[nodiscard]] std::optional<std::string> ipc_extension_folder();

// Loads the module into the web processes of `context`. Call before its first web view loads.
void load_ipc_extension(WebKitWebContext* context, const std::string& folder);

// Hands each text that the module forwards for `view` to `handler`, on the main thread, with the
// URL of the document that posted it and that URL's origin.
void connect_ipc_messages(WebKitWebView* view, MessageHandler handler, CallbackGuard& guard);

}  // namespace orvel::platform::gtk
