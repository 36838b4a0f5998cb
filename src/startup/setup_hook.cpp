#include "startup/setup_hook.h"

#include "startup/media_policy.h"

namespace orvel::startup {

support::Status setup_main_webview(shell::App& app) {
  const shell::Webview* webview = app.webview("main");
  if (!webview) return support::Unit{};
  // The window must hold only web views of its own label.
  const std::string& window_label = webview->caller->window_label;
  if (!app.webviews_of_window_bear_its_label(window_label)) return support::Unit{};
  platform::NativeWindow* window = webview->window;
  if (!window) return support::Unit{};

  const context::BuildSettings& build = app.context().configuration.build;
  const support::Url* frontend = nullptr;
  if (build.frontend) frontend = std::get_if<support::Url>(&*build.frontend);
  const std::string local[] = {app.windowing().local_origin("wevra", false)};
  const MediaPolicy policy = media_policy_for(frontend, local);
  // Runs at once on this (main) thread; whatever fails is dropped.
  (void)window->with_native_webview(
      [&](platform::NativeWebview& native) { grant_media_permissions(native, policy); });
  return support::Unit{};
}

}  // namespace orvel::startup
