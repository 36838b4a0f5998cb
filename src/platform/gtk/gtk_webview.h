#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/gtk/callback_guard.h"
#include "platform/gtk/download_guard.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_options.h"
#include "platform/gtk/main_thread.h"
#include "platform/windowing.h"

namespace orvel::platform::gtk {

// The native web view as the core's closures see it: media requests and permission states. Holds
// a reference of the view for as long as it exists.
class GtkNativeWebview final : public NativeWebview {
 public:
  GtkNativeWebview(WebKitWebView* view, CallbackGuard& guard);
  support::Status set_media_request_handler(
      std::function<RequestDecision(const MediaRequest&)> handler) override;
  support::Status set_permission_state(MediaKind kind, std::string_view origin,
                                       PermissionState state) override;

 private:
  GObjectPtr<WebKitWebView> view_;
  CallbackGuard& guard_;
};

// Creates WebKit web views with their local schemes, scripts and data folders. One web context per
// data folder: WebKit registers a scheme once per context.
class WebviewFactory {
 public:
  WebviewFactory(CallbackGuard& guard, MainThread& main, GtkOptions options);
  ~WebviewFactory();
  WebviewFactory(const WebviewFactory&) = delete;
  WebviewFactory& operator=(const WebviewFactory&) = delete;

  // A new web view (floating reference, to be packed into a window) configured from `spec`.
  [[nodiscard]] support::Result<WebKitWebView*> create(const WebViewSpec& spec);
  // The loop has ended: the downloads not yet in place go, with their files.
  void end_downloads() { downloads_.cancel_all(); }

 private:
  struct Registered;
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_webview_destroyed(gpointer self, GObject* webview);
  WebKitWebContext* context_for(const WebViewSpec& spec);
  void serve(WebKitURISchemeRequest* request);

  CallbackGuard& guard_;
  MainThread& main_;
  GtkOptions options_;
  std::optional<std::string> ipc_extension_;  // the folder of the module behind `window.ipc`
  struct Context {
    GObjectPtr<WebKitWebContext> context;
    std::set<std::string> schemes;  // registered on it
  };
  std::map<std::string, Context> contexts_;  // by data folder ("" for none)
  std::map<WebKitWebView*, std::unique_ptr<Registered>> webviews_;
  DownloadGuard downloads_;  // of every context; goes first, while the contexts are alive
};

}  // namespace orvel::platform::gtk
