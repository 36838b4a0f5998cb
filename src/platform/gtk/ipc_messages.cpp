#include "platform/gtk/ipc_messages.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/gtk/web_extension/ipc_user_message.h"
#include "platform/known_folders.h"
#include "platform/process.h"

namespace orvel::platform::gtk {
namespace {

namespace fs = std::filesystem;

bool holds_module(const fs::path& folder) {
  std::error_code error;
  return !folder.empty() && fs::is_regular_file(folder / kIpcExtensionFile, error);
}

// What the module sends as a token: nothing else is ever written into a script.
bool is_token(std::string_view text) {
  if (text.size() != kDocumentTokenLength) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

struct Receiver {
  MessageHandler handler;
  CallbackGuard* guard = nullptr;
};

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (std::string_view(webkit_user_message_get_name(message)) != kIpcUserMessageName) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kIpcUserMessageType)))
    return TRUE;  // ours, but not in its form: dropped
  const char* token = nullptr;
  const char* origin = nullptr;
  const char* url = nullptr;
  GVariant* bytes = nullptr;
  g_variant_get(parameters, "(&s&s&s@ay)", &token, &origin, &url, &bytes);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
  if (is_token(token)) {
    auto& receiver = *static_cast<Receiver*>(data);
    const PageDocument sender{token, origin};
    (*receiver.guard)([&] { receiver.handler(sender, url, std::string_view(text, size)); });
  }
  g_variant_unref(bytes);
  return TRUE;
}

}  // namespace

std::optional<std::string> only_in_document(std::string_view document_token,
                                            std::string_view script) {
  if (!is_token(document_token)) return std::nullopt;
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
  if (std::string_view(webkit_user_message_get_name(message)) != kDocumentUserMessageName)
    return std::nullopt;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kDocumentUserMessageType)))
    return std::nullopt;
  const char* token = nullptr;
  const char* origin = nullptr;
  g_variant_get(parameters, "(&s&s)", &token, &origin);
  if (!is_token(token)) return std::nullopt;
  return PageDocument{token, origin};
}

std::optional<std::string> ipc_extension_folder() {
  // From the executable's own folder, links resolved, so that a tree installed under DESTDIR or
  // moved elsewhere still finds its module. ORVEL_WEB_EXTENSION_FROM_BINDIR is where the install
  // rules put it, relative to the installed executable's folder.
  if (const auto executable_dir = system_known_folders().folder(Folder::executable_dir)) {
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
