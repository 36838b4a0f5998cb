#include "shell/app.h"

#include <utility>

#include "support/panic.h"

namespace orvel::shell {
namespace {

platform::WindowSpec window_spec(const context::WindowSettings& s, const context::Image& icon) {
  platform::WindowSpec spec;
  spec.label = s.label;
  spec.title = s.title;
  spec.width = s.width;
  spec.height = s.height;
  spec.min_width = s.min_width;
  spec.min_height = s.min_height;
  spec.max_width = s.max_width;
  spec.max_height = s.max_height;
  if (s.x && s.y) {
    spec.x = s.x;
    spec.y = s.y;
  }
  spec.center = s.center;
  spec.resizable = s.resizable;
  spec.maximizable = s.maximizable;
  spec.minimizable = s.minimizable;
  spec.closable = s.closable;
  spec.fullscreen = s.fullscreen;
  spec.maximized = s.maximized;
  spec.focus = s.focus;
  spec.focusable = s.focusable;
  spec.visible = s.visible;
  spec.decorations = s.decorations;
  spec.transparent = s.transparent;
  spec.always_on_top = s.always_on_top;
  spec.always_on_bottom = s.always_on_bottom;
  spec.skip_taskbar = s.skip_taskbar;
  spec.icon = platform::Icon{icon.rgba, icon.width, icon.height};
  return spec;
}

}  // namespace

App::App(AppBuilder builder, context::AppContext context,
         std::unique_ptr<platform::Windowing> windowing)
    : invoke_key_(builder.invoke_key()),
      service_sets_(builder.take_service_sets()),
      setup_hook_(builder.take_setup_hook()),
      context_(std::move(context)),
      windowing_(std::move(windowing)) {}

platform::NativeWindow* App::window(std::string_view label) {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

support::Status App::create_window(const context::WindowSettings& settings) {
  if (auto valid = context::validate_window_label(settings.label); !valid) return valid;

  support::Result<support::Url> page = support::make_error("no page");
  if (const auto* app_page = std::get_if<context::AppPage>(&settings.url)) {
    auto local_origin =
        support::Url::parse(windowing_->local_origin("wevra", settings.use_https_scheme));
    if (!local_origin) return std::move(local_origin).error();
    page =
        context::navigation_target(*app_page, context_.configuration.build, local_origin.value());
  } else if (const auto* external = std::get_if<context::ExternalPage>(&settings.url)) {
    page = external->url;
  } else {
    page = std::get<context::CustomProtocolPage>(settings.url).url;
  }
  if (!page) return std::move(page).error();
  if (page->scheme() == "data") {
    return support::make_error(
        "data URLs are not supported without the `webview-data-url` feature.");
  }

  platform::WebViewSpec webview;
  webview.label = settings.label;
  webview.url = page->href();
  webview.user_agent = settings.user_agent;
  webview.javascript_disabled = settings.javascript_disabled;
  webview.zoom_hotkeys_enabled = settings.zoom_hotkeys_enabled;
  webview.devtools = settings.devtools.value_or(false);
  webview.incognito = settings.incognito;

  auto created = windowing_->create_window(window_spec(settings, context_.default_window_icon),
                                           webview, *this);
  if (!created) return std::move(created).error();
  windows_.insert_or_assign(settings.label, std::move(created).value());
  return support::Unit{};
}

void App::first_ready() {
  for (const auto& settings : context_.configuration.app.windows) {
    if (!settings.create) continue;
    if (auto created = create_window(settings); !created) {
      support::panic("Failed to setup app: " + created.error().message);
    }
  }
  context_.assets.set_up();
  SetupHook hook = std::exchange(setup_hook_, nullptr);
  if (hook) {
    if (auto done = hook(*this); !done) {
      support::panic("Failed to setup app: error encountered during setup hook: " +
                     done.error().message);
    }
  }
}

void App::window_destroyed(std::string_view label) {
  if (const auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
  // Nothing in this application keeps it alive without a window.
  if (windows_.empty()) windowing_->exit(0);
}

support::Result<int> run_app(AppBuilder builder, context::AppContext context,
                             const platform::WindowingFactory& make_windowing) {
  auto windowing = make_windowing();
  if (!windowing) return std::move(windowing).error();  // the set-up hook is dropped unrun
  App app(std::move(builder), std::move(context), std::move(windowing).value());
  return app.windowing().run([&app] { app.first_ready(); });
}

}  // namespace orvel::shell
