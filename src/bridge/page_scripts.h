#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

// The scripts that every document of a web view runs before its own: the marker `isWevra`, the
// internals object `window.__WEVRA_INTERNALS__` with `invoke` and the callback registry, the local
// URL maker, the labels of the web view and its window, and the service sets' scripts.
namespace orvel::bridge {

// A script text and whether it runs in the top-level document only.
struct PageScript {
  std::string source;
  bool main_frame_only = true;
  friend bool operator==(const PageScript&, const PageScript&) = default;
};

// How the web view names its local schemes ("ipc", "wevra", ...). The engine decides.
enum class LocalUrlForm {
  localhost_subdomain,  // "http(s)://<scheme>.localhost/<path>", as WebView2 serves them
  scheme_at_localhost,  // "<scheme>://localhost/<path>", custom schemes as on WebKitGTK
};

// The page script of one service set (sets without one are left out by the caller).
struct ServiceSetScript {
  std::string_view set_name;
  std::string_view script;
  bool main_frame_only = true;
};

// What one web view's list depends on.
struct WebviewScriptInputs {
  std::string_view webview_label;
  std::string_view window_label;
  bool use_https_scheme = false;  // the web view's https setting for its local origins
  bool freeze_prototype = false;  // the security setting of the configuration
  LocalUrlForm url_form = LocalUrlForm::localhost_subdomain;
  std::span<const ServiceSetScript> service_set_scripts;  // in service-set order
};

// The one script that holds the invoke key, rendered once per process right after the key is
// drawn and copied into every web view's list. The key is Z85 text; any other text that is not
// UTF-8 is a programming error and panics.
[[nodiscard]] std::string render_ipc_protocol_script(std::string_view invoke_key);

// The ordered list of one web view: prelude, the IPC-protocol script, the metadata script, the
// bundle (freeze, pattern, dispatcher, core, event initialisation), then each service set's script
// wrapped in a function. Fails only when the JSON writer fails (a label that is not UTF-8).
[[nodiscard]] support::Result<std::vector<PageScript>> build_page_script_list(
    std::string_view ipc_protocol_script, const WebviewScriptInputs& inputs);

}  // namespace orvel::bridge
