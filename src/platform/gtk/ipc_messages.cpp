/*
 * Links WebKit web views to the web-process module. It finds the module's folder next to the
 * executable, loads it into a context and routes the module's messages to a handler through the
 * callback guard. It also wraps scripts so they run only in the document whose token matches. A
 * message is read by ipc_message_reader and dropped unless it is in its exact form.
 */
#include "platform/gtk/ipc_messages.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/gtk/ipc_message_reader.h"
#include "platform/gtk/web_extension/ipc_user_message.h"
#include "platform/known_folders.h"
#include "platform/process.h"

namespace orvel::platform::gtk {
namespace {

namespace fs = std::filesystem;

// An empty path never counts, and a filesystem error reads as absent rather than throwing.
bool holds_module(const fs::path& folder) {
  std::error_code error;
  return !folder.empty() && fs::is_regular_file(folder / kIpcExtensionFile, error);
}

// Owned by the signal connection: its destroy notify frees it when the handler is disconnected.
struct Receiver {
  MessageHandler handler;
  CallbackGuard* guard = nullptr;
};

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const auto read = read_posted_text_message(webkit_user_message_get_name(message),
                                             webkit_user_message_get_parameters(message));
  // Messages of other names return FALSE, leaving them to other handlers.
  if (!read.ours) return FALSE;
  if (const auto& posted = read.posted) {
    auto& receiver = *static_cast<Receiver*>(data);
    (*receiver.guard)([&] { receiver.handler(posted->sender, posted->url, posted->text); });
  }
  // TRUE for every message of the module's name, even a malformed one that was dropped.
  return TRUE;
}

}  // namespace

std::optional<std::string> only_in_document(std::string_view document_token,
                                            std::string_view script) {
  // Only a checked token, made of hex digits alone, is placed inside the script's quoted string.
  // Example: script "f()" becomes `if (window.<property> === "<token>") {` then "f()" then "}".
  if (!is_document_token(document_token)) return std::nullopt;
  // `window` cannot be redefined or shadowed by a page's declarations, nor can the property.
  std::string guarded = "if (window.";
  guarded += kDocumentTokenProperty;
  guarded += " === \"";
  guarded += document_token;
  guarded += "\") {\n";
  guarded.reserve(guarded.size() + script.size() + 2);
  guarded += script;
  guarded += "\n}";
  return guarded;
}

std::optional<PageDocument> started_document(WebKitUserMessage* message) {
  return read_document_message(webkit_user_message_get_name(message),
                               webkit_user_message_get_parameters(message));
}

std::optional<std::string> ipc_extension_folder() {
  // From the executable's own folder, links resolved, so that a tree installed under DESTDIR or
  // moved elsewhere still finds its module. ORVEL_WEB_EXTENSION_FROM_BINDIR is where the install
  // rules put it, relative to the installed executable's folder.
  if (const auto executable_dir = system_known_folders().folder(Folder::executable_dir)) {
    // Tried in order: the build tree's folder first, then the installed location.
    for (const fs::path& folder :
         {*executable_dir / "web-extensions",
          (*executable_dir / ORVEL_WEB_EXTENSION_FROM_BINDIR).lexically_normal()}) {
      if (holds_module(folder)) return folder.string();
    }
  }
  (void)write_stderr(std::string("the web-process module ") + kIpcExtensionFile +
                     " was not found; no page can be told apart from another, so pages get no "
                     "events, channel messages or answers by script\n");
  return std::nullopt;
}

void load_ipc_extension(WebKitWebContext* context, const std::string& folder) {
  // Must precede the context's first web view load to reach its web processes.
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
}

void connect_ipc_messages(WebKitWebView* view, MessageHandler handler, CallbackGuard& guard) {
  auto receiver = std::make_unique<Receiver>(Receiver{std::move(handler), &guard});
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_user_message), receiver.release(),
      [](gpointer data, GClosure*) { std::unique_ptr<Receiver>(static_cast<Receiver*>(data)); },
      GConnectFlags{});
}

}  // namespace orvel::platform::gtk
