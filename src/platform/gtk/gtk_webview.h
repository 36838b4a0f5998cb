#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/gtk/callback_guard.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/windowing.h"

namespace orvel::platform::gtk {

// Runs a task on the main loop; given by the windowing layer.
using MainPoster = std::function<void(std::function<void()>)>;

// Creates WebKit web views with their local schemes, scripts and data folders. One web context per
// data folder: WebKit registers a scheme once per context.
class WebviewFactory {
 public:
  WebviewFactory(CallbackGuard& guard, MainPoster post);
  ~WebviewFactory();
  WebviewFactory(const WebviewFactory&) = delete;
  WebviewFactory& operator=(const WebviewFactory&) = delete;

  // A new web view (floating reference, to be packed into a window) configured from `spec`.
  [[nodiscard]] support::Result<WebKitWebView*> create(const WebViewSpec& spec);

 private:
  struct Registered;
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_webview_destroyed(gpointer self, GObject* webview);
  WebKitWebContext* context_for(const WebViewSpec& spec);
  void serve(WebKitURISchemeRequest* request);

  CallbackGuard& guard_;
  MainPoster post_;
  struct Context {
    GObjectPtr<WebKitWebContext> context;
    std::set<std::string> schemes;  // registered on it
  };
  std::map<std::string, Context> contexts_;  // by data folder ("" for none)
  std::map<WebKitWebView*, std::unique_ptr<Registered>> webviews_;
};

}  // namespace orvel::platform::gtk
