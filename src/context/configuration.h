#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/window_settings.h"
#include "support/url.h"

namespace orvel::context {

// A content-security policy: one text, or directives mapped to their sources.
using CspPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

struct AssetProtocolSettings {
  std::vector<std::string> scope;  // allowed paths
  bool enabled = false;
};

enum class AppPattern { brownfield };

struct SecuritySettings {
  std::optional<CspPolicy> csp;
  std::optional<CspPolicy> dev_csp;
  std::optional<std::map<std::string, std::string>> headers;
  std::vector<std::string>
      capabilities;  // this application's one capability is compiled in resolved
  // Either a switch or the directives whose policy the shell must leave as it is.
  std::variant<bool, std::vector<std::string>> disable_csp_modification = false;
  AssetProtocolSettings asset_protocol;
  AppPattern pattern = AppPattern::brownfield;
  bool freeze_prototype = false;
};

struct AppSettings {
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  bool tray_icon = false;  // no tray icon: its settings are never built
  bool with_global_api = false;
  bool macos_private_api = false;
  bool enable_gtk_app_id = false;
};

// A local front end would be served from the shell's own origin; this application's is remote.
struct LocalFrontend {
  std::string folder;
};
using FrontendSource = std::variant<support::Url, LocalFrontend>;

struct BuildSettings {
  std::optional<support::Url> dev_url;  // parsed so it stays a checked value; never loaded
  std::optional<FrontendSource> frontend;
};

enum class WebviewInstallMode {
  download_bootstrapper,
  embed_bootstrapper,
  offline_installer,
  fixed_runtime,
  skip
};

struct BundleSettings {
  bool active = true;
  bool all_targets = true;
  std::vector<std::string> icons;
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  WebviewInstallMode windows_webview_install_mode = WebviewInstallMode::download_bootstrapper;
  std::string rpm_release = "1";
  std::uint32_t rpm_epoch = 0;
  std::string macos_minimum_system_version = "10.13";
  struct Size {
    std::uint32_t width;
    std::uint32_t height;
  } dmg_window_size{660, 400};
  struct Point {
    std::uint32_t x;
    std::uint32_t y;
  } dmg_app_position{180, 170}, dmg_applications_folder_position{480, 170};
  std::string ios_minimum_system_version = "14.0";
  std::uint32_t android_min_sdk_version = 24;
};

struct Configuration {
  std::optional<std::string> schema;
  std::optional<std::string> product_name;
  std::optional<std::string> main_binary_name;
  std::optional<std::string> version;
  std::string identifier;
  AppSettings app;
  BuildSettings build;
  BundleSettings bundle;
  // Each service set's own settings, looked up by its name when the set starts.
  std::map<std::string, nlohmann::json> plugins;
};

}  // namespace orvel::context
