#include "platform/gtk/ipc_messages.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/gtk/web_extension/ipc_user_message.h"
#include "platform/gtk/web_origin.h"
#include "platform/known_folders.h"
#include "platform/process.h"

namespace orvel::platform::gtk {
namespace {

namespace fs = std::filesystem;

bool holds_module(const fs::path& folder) {
  std::error_code error;
  return !folder.empty() && fs::is_regular_file(folder / kIpcExtensionFile, error);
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
  const char* url = nullptr;
  GVariant* bytes = nullptr;
  g_variant_get(parameters, "(&s@ay)", &url, &bytes);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
  auto& receiver = *static_cast<Receiver*>(data);
  const std::string origin = web_origin_of(url).value_or("null");
  (*receiver.guard)([&] { receiver.handler(url, origin, std::string_view(text, size)); });
  g_variant_unref(bytes);
  return TRUE;
}

}  // namespace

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
                     " was not found; pages cannot post messages to the shell\n");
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
