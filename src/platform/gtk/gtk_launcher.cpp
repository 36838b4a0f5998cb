#include "platform/gtk/gtk_launcher.h"

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/gobject_ptr.h"

namespace orvel::platform::gtk {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct CharsFree {
  void operator()(gchar* text) const { g_free(text); }
};
using CharsPtr = std::unique_ptr<gchar, CharsFree>;

struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";

support::Error error_of(GError* raw) {
  const ErrorPtr error(raw);
  return support::make_error(error && error->message ? error->message : "unknown error");
}

// C strings end at the first NUL: a text holding one would reach the system as another text.
bool holds_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

support::Error nul_error(std::string_view what) {
  return support::make_error(std::string(what) + " contains a NUL character");
}

support::Status launch_default(const std::string& uri) {
  GError* error = nullptr;
  // GLib spawns the handler detached (it reaps the child itself) and closes our descriptors in it.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return error_of(error);
  return support::Unit{};
}

// The file manager's own call: one window for the items' folder, with the items selected.
support::Status call_show_items(const std::vector<std::string>& uris) {
  GError* error = nullptr;
  const auto bus =
      GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) return error_of(error);

  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const std::string& uri : uris) g_variant_builder_add(&builder, "s", uri.c_str());
  // The parameters are floating and consumed by the call; the builder is ended by g_variant_new.
  const VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems",
      g_variant_new("(ass)", &builder, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
  if (!reply) return error_of(error);
  return support::Unit{};
}

class GioLauncher final : public Launcher {
 public:
  support::Status open_with_default(std::string_view address) override {
    if (holds_nul(address)) return nul_error("the address");
    return launch_default(std::string(address));
  }

  support::Status open_with_program(std::string_view program, std::string_view argument) override {
    if (holds_nul(program)) return nul_error("the program name");
    if (holds_nul(argument)) return nul_error("the argument");
    std::string program_text(program);
    std::string argument_text(argument);
    // The argument vector goes to exec as it is: no shell reads it, nothing splits it.
    gchar* argv[] = {program_text.data(), argument_text.data(), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                       &error)) {
      return error_of(error);
    }
    return support::Unit{};
  }

  support::Status show_items(std::string_view folder, std::span<const std::string> items) override {
    if (holds_nul(folder)) return nul_error("the folder");
    std::vector<std::string> uris;
    uris.reserve(items.size());
    for (const std::string& item : items) {
      if (holds_nul(item)) return nul_error("the path");
      GError* error = nullptr;
      const CharsPtr uri(g_filename_to_uri(item.c_str(), nullptr, &error));
      if (!uri) return error_of(error);
      uris.emplace_back(uri.get());
    }
    const support::Status shown = call_show_items(uris);
    if (shown) return shown;

    // No file manager answers on the session bus: open the folder itself, without a selection.
    GError* error = nullptr;
    const CharsPtr folder_uri(g_filename_to_uri(std::string(folder).c_str(), nullptr, &error));
    if (!folder_uri) return error_of(error);
    if (launch_default(folder_uri.get())) return support::Unit{};
    return shown;
  }
};

}  // namespace

std::unique_ptr<Launcher> make_launcher() {
  return std::make_unique<GioLauncher>();
}

}  // namespace orvel::platform::gtk
