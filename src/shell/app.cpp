/*
 * Runs the application shell. App owns the windowing layer, the native windows with their web
 * views, and the services that commands reach through the dispatcher; run_app drives it on the
 * main thread. The constructor registers services, appends the core sets after the builder's sets,
 * and builds the dispatcher and the acceptance path that carries page calls to it. first_ready
 * creates the configured windows and runs the set-up hook once the loop is up. Closing a window
 * ends its web views' documents, and the last one ends the loop, after which stop_work and the
 * destructor stop the worker pool.
 */
#include "shell/app.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "bridge/message_handler.h"
#include "bridge/page_scripts.h"
#include "embedded_text.h"
#include "sets/app/app_set.h"
#include "sets/channel/channel_set.h"
#include "sets/event/event_set.h"
#include "sets/image/image_set.h"
#include "sets/menu/menu_set.h"
#include "sets/path/path_set.h"
#include "sets/resources/resources_set.h"
#include "sets/webview/webview_set.h"
#include "sets/window/window_set.h"
#include "shell/access_check.h"
#include "support/panic.h"
#include "support/thread_check.h"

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
  // A position is passed on only when both x and y are given; one coordinate alone is dropped.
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

support::Url parse_local_origin(const platform::Windowing& windowing, std::string_view scheme) {
  auto url = support::Url::parse(windowing.local_origin(scheme, false));
  // A local origin from the windowing layer that does not parse ends the program through
  // support::panic.
  if (!url)
    support::panic("the windowing layer gave an invalid local origin: " + url.error().message);
  return std::move(url).value();
}

// The core sets that the window shell always offers, in their set-up order. Sets whose commands
// this application does not answer yet still bring their page scripts.
std::vector<ipc::ServiceSet> core_sets() {
  std::vector<ipc::ServiceSet> sets;
  sets.push_back(sets::path::path_set());
  sets.push_back(sets::event::event_set());
  sets.push_back(sets::window::window_set());
  sets.push_back(sets::webview::webview_set());
  sets.push_back(sets::app::app_set());
  sets.push_back(sets::resources::resources_set());
  sets.push_back(sets::image::image_set());
  sets.push_back(sets::menu::menu_set());
  sets.push_back(sets::channel::channel_set());
  return sets;
}

std::string_view mime_type_of(std::string_view path) {
  // Example: "js/app.min.js" has the extension "js" and gives text/javascript. "README" has no dot
  // and gives application/octet-stream. Matching is case-sensitive, so "LOGO.PNG" is octet-stream
  // too.
  const auto dot = path.rfind('.');
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  if (extension == "html" || extension == "htm") return "text/html";
  if (extension == "js" || extension == "mjs") return "text/javascript";
  if (extension == "css") return "text/css";
  if (extension == "json") return "application/json";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "png") return "image/png";
  if (extension == "wasm") return "application/wasm";
  return "application/octet-stream";
}

// The asset key of an application-scheme path: one trailing '/' dropped, percent-decoded, one
// leading '/' dropped, "index.html" for nothing.
std::string asset_key(std::string_view path) {
  // Example: "/docs/" becomes "/docs", is decoded, and its leading slash is dropped, giving
  // "docs". "/" and "" both give "index.html", and "%2Fa" decodes to "/a", giving "a".
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = support::percent_decode(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

}  // namespace

// Members initialise in their declaration order, which scripts_, menus_ and main_thread_ rely on
// when they dereference windowing_.
App::App(AppBuilder builder, context::AppContext context,
         std::unique_ptr<platform::Windowing> windowing, PlatformServices platform)
    : invoke_key_(builder.invoke_key()),
      service_sets_(builder.take_service_sets()),
      setup_hook_(builder.take_setup_hook()),
      context_(std::move(context)),
      windowing_(std::move(windowing)),
      scripts_(*windowing_, documents_,
               [this](std::string_view label) -> platform::NativeWindow* {
                 // The script host finds a web view's native window through App's own map; an
                 // unknown label gives nullptr.
                 const Webview* found = webview(label);
                 return found ? found->window : nullptr;
               }),
      channel_data_(documents_),
      events_(scripts_, directory_, documents_),
      menus_({.toolkit = platform.menus,
              .loop = windowing_.get(),
              .windows = this,
              .window_labels = [this] { return directory_.windows(); }}),
      folders_(platform.folders ? *platform.folders : platform::system_known_folders()),
      platform_(platform),
      base_directories_(folders_, context_.configuration.identifier),
      ipc_protocol_script_(bridge::render_ipc_protocol_script(invoke_key_)),
      app_resources_(std::make_shared<ipc::ResourceTable>()),
      main_thread_(*windowing_) {
  // Services are registered as pointers into App's members, so they live as long as App. The
  // launcher, the dialogs and the window queries are registered only when the platform supplies
  // them, and the known folders are the platform's own when given, else the system's.
  services_.provide<const context::AppContext>(&context_);
  services_.provide<const acl::AccessAuthority>(&context_.access);
  services_.provide<ipc::ResourceTable>(app_resources_.get());
  services_.provide<const platform::KnownFolders>(&folders_);
  services_.provide<platform::WindowLookup>(this);
  services_.provide<const sets::path::BaseDirectories>(&base_directories_);
  services_.provide<sets::fs::FsScope>(&fs_scope_);
  services_.provide<ipc::WebviewScripts>(&scripts_);
  services_.provide<channels::ChannelDataQueue>(&channel_data_);
  services_.provide<const ipc::Documents>(&documents_);
  services_.provide<ipc::DocumentClosers>(&document_closers_);
  services_.provide<event_bus::Events>(&events_);
  services_.provide<menu_model::Menus>(&menus_);
  if (platform_.launcher) services_.provide<platform::Launcher>(platform_.launcher);
  if (platform_.dialogs) services_.provide<platform::Dialogs>(platform_.dialogs);
  services_.provide<ipc::WindowLabels>(&directory_);
  services_.provide<ipc::MainThread>(&main_thread_);
  if (platform_.window_queries)
    services_.provide<platform::WindowQueries>(platform_.window_queries);

  // The service sets come first in the shell's list (their page scripts too), then the core sets.
  for (auto& set : core_sets()) service_sets_.push_back(std::move(set));
  // The dispatcher receives each set's name and command table in service_sets_ order: the
  // builder's sets first, then the core sets.
  std::vector<ipc::RegisteredSet> registered;
  for (const auto& set : service_sets_) registered.push_back({set.name, set.commands});

  std::optional<support::Url> frontend;
  // Only a frontend given as a URL reaches the origin classifier; any other form leaves it empty.
  if (context_.configuration.build.frontend) {
    if (const auto* url = std::get_if<support::Url>(&*context_.configuration.build.frontend))
      frontend = *url;
  }
  // The classifier knows the application-scheme and bridge local origins plus the optional
  // frontend.
  ipc::OriginClassifier origins(
      {parse_local_origin(*windowing_, "wevra"), parse_local_origin(*windowing_, "ipc")},
      std::move(frontend));
  // access_check keeps a reference to context_.access, a member of this App.
  dispatcher_ = std::make_unique<ipc::Dispatcher>(std::move(origins), access_check(context_.access),
                                                  std::move(registered), services_, pool_);
  acceptance_ = std::make_unique<bridge::AcceptancePath>(
      invoke_key_, [this](std::shared_ptr<ipc::Caller> caller, ipc::CommandRequest request,
                          ipc::Responder responder) {
        support::assert_main_thread();  // the dispatcher takes calls there
        dispatcher_->execute(std::move(caller), std::move(request), std::move(responder));
      });
}

App::~App() {
  // Workers reach members on both sides of the pool (the services, the dispatcher's command tables,
  // the windowing layer): no task may run once the first of them goes.
  pool_.join();
  menus_.end_handlers();  // their end notices reach the web views, which are still there
}

platform::NativeWindow* App::window(std::string_view label) {
  support::assert_main_thread();
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

const Webview* App::webview(std::string_view label) const {
  support::assert_main_thread();
  const auto it = webviews_.find(label);
  return it == webviews_.end() ? nullptr : &it->second;
}

// Returns false at the first web view of that window whose label differs from the window's. A
// window with no web views answers true.
bool App::webviews_of_window_bear_its_label(std::string_view window_label) const {
  support::assert_main_thread();
  for (const auto& [label, webview] : webviews_) {
    if (webview.caller->window_label == window_label && label != window_label) return false;
  }
  return true;
}

support::Result<platform::WebViewSpec> App::prepare_webview(
    const context::WindowSettings& settings) {
  // A duplicate label is refused before anything is built or any folder created.
  if (webviews_.contains(settings.label)) {
    return support::make_error("a webview with label `" + settings.label + "` already exists");
  }

  // The page URL.
  support::Result<support::Url> page = support::make_error("no page");
  // An app page is resolved against the application scheme's local origin; external and
  // custom-protocol pages use their URL as given.
  if (const auto* app_page = std::get_if<context::AppPage>(&settings.url)) {
    page = context::navigation_target(*app_page, context_.configuration.build,
                                      parse_local_origin(*windowing_, "wevra"));
  } else if (const auto* external = std::get_if<context::ExternalPage>(&settings.url)) {
    page = external->url;
  } else {
    page = std::get<context::CustomProtocolPage>(settings.url).url;
  }
  if (!page) return std::move(page).error();
  // data URLs are refused after the page URL resolves, before any folder or script is prepared.
  if (page->scheme() == "data") {
    return support::make_error(
        "data URLs are not supported without the `webview-data-url` feature.");
  }
  // http and https pages keep their own origin. Other schemes get the windowing layer's local
  // origin, which later becomes the Access-Control-Allow-Origin of application-scheme answers.
  const std::string window_origin =
      page->scheme() == "http" || page->scheme() == "https"
          ? page->origin()
          : windowing_->local_origin(page->scheme(), settings.use_https_scheme);

  platform::WebViewSpec webview;
  webview.label = settings.label;
  webview.url = page->href();
  webview.user_agent = settings.user_agent;
  webview.javascript_disabled = settings.javascript_disabled;
  webview.zoom_hotkeys_enabled = settings.zoom_hotkeys_enabled;
  // Developer tools stay off unless the settings ask for them.
  webview.devtools = settings.devtools.value_or(false);
  webview.incognito = settings.incognito;

  // The engine keeps its profile in the user's local data folder, under the identifier.
  webview.data_directory = settings.data_directory;
  // Without a configured folder, the default is the local data folder plus "/" and the identifier.
  // When no local data folder is known either, no data directory is set or created.
  if (!webview.data_directory) {
    if (auto base = folders_.local_data())
      webview.data_directory = *base + "/" + context_.configuration.identifier;
  }
  if (webview.data_directory) {
    std::error_code error;
    // The error_code overload reports a failure instead of throwing, and that failure fails the
    // web view with the message and the path.
    std::filesystem::create_directories(*webview.data_directory, error);
    if (error) return support::make_error(error.message() + " (" + *webview.data_directory + ")");
  }

  // Scripts: the page script list, which the web-view layer installs after its `window.ipc`.
  const bool scheme_form = windowing_->local_origin("ipc", false).starts_with("ipc://");
  std::vector<bridge::ServiceSetScript> set_scripts;
  for (const auto& set : service_sets_) {
    // Only sets with a page script contribute, in service_sets_ order, each with its
    // main-frame-only flag.
    if (set.page_script)
      set_scripts.push_back({set.name, *set.page_script, set.page_script_main_frame_only});
  }
  const bridge::WebviewScriptInputs inputs{
      .webview_label = settings.label,
      .window_label = settings.label,
      .use_https_scheme = settings.use_https_scheme,
      .freeze_prototype = context_.configuration.app.security.freeze_prototype,
      .url_form = scheme_form ? bridge::LocalUrlForm::scheme_at_localhost
                              : bridge::LocalUrlForm::localhost_subdomain,
      .service_set_scripts = set_scripts,
  };
  // A script list that fails to build fails the web view before any local scheme is attached.
  auto scripts = bridge::build_page_script_list(ipc_protocol_script_, inputs);
  if (!scripts) return std::move(scripts).error();
  for (auto& script : scripts.value())
    webview.scripts.push_back({std::move(script.source), script.main_frame_only});

  // Local schemes: the application's own origin and the bridge.
  webview.schemes.emplace_back(
      "wevra", [this, origin = window_origin](std::string_view, platform::SchemeRequest request,
                                              platform::SchemeResponder responder) {
        // The handler carries this window's origin by value, so each window answers with its own
        // origin header.
        serve_application_scheme(origin, std::move(request), std::move(responder));
      });
  // An unknown web view gives an empty CallingWebview; otherwise documents_.sender names the
  // document for that label and origin.
  const bridge::FindCaller find_caller = [this](std::string_view label, std::string_view origin) {
    const Webview* found = this->webview(label);
    if (!found) return bridge::CallingWebview{};
    return bridge::CallingWebview{found->caller, documents_.sender(label, origin)};
  };
  webview.schemes.emplace_back("ipc",
                               bridge::IpcSchemeHandler(*acceptance_, find_caller, bridge_calls_));
  // Calls posted as messages once the bridge scheme has failed take the same acceptance path. The
  // layer names the document that posted each one.
  const bridge::FindPoster find_poster = [this](std::string_view label, std::string_view token) {
    const Webview* found = this->webview(label);
    if (!found) return bridge::CallingWebview{};
    return bridge::CallingWebview{found->caller, documents_.poster(label, token)};
  };
  // The handler carries its web view's label, so posted messages are attributed to that web view.
  webview.message_handler = [label = settings.label, handler = bridge::FallbackMessageHandler(
                                                         *acceptance_, find_poster, bridge_calls_,
                                                         channels::channel_services(services_))](
                                const platform::PageDocument& sender, std::string_view url,
                                std::string_view text) { handler(label, sender, url, text); };
  // The current document is looked up again on each call rather than fixed at creation.
  webview.current_document = [this, label = settings.label] { return documents_.current(label); };
  return webview;
}

void App::serve_application_scheme(std::string_view window_origin, platform::SchemeRequest request,
                                   platform::SchemeResponder responder) const {
  std::string_view uri = request.uri;
  // The query and fragment are cut off before the path is taken.
  uri = uri.substr(0, uri.find_first_of("?#"));
  const std::string local = windowing_->local_origin("wevra", false);
  // Only a URI that starts with the local origin and is longer than it yields a path; any other
  // gives "" and so resolves to index.html.
  const std::string_view path =
      uri.starts_with(local) && uri.size() > local.size() ? uri.substr(local.size()) : "";
  const std::string key = asset_key(path);
  const std::string origin(window_origin);
  // The candidates are tried in order. For "about" that is "about", "about.html",
  // "about/index.html", then "index.html", so unknown paths fall back to the root page. The
  // content type comes from the candidate that matched.
  for (const std::string& candidate :
       {key, key + ".html", key + "/index.html", std::string("index.html")}) {
    if (auto bytes = context_.assets.get(candidate)) {
      responder(platform::SchemeResponse{
          .status = 200,
          .headers = {{"Access-Control-Allow-Origin", origin},
                      {"Content-Type", std::string(mime_type_of(candidate))}},
          .body = std::move(*bytes)});
      return;
    }
  }
  // Reached only when even index.html is missing; the status is 500 and the body names the key.
  const std::string text = "asset not found: " + key;
  responder(platform::SchemeResponse{
      .status = 500,
      .headers = {{"Access-Control-Allow-Origin", origin}, {"Content-Type", "text/plain"}},
      .body = {text.begin(), text.end()}});
}

support::Status App::create_window(const context::WindowSettings& settings) {
  support::assert_main_thread();
  // The label is checked before any native object is made.
  if (auto valid = context::validate_window_label(settings.label); !valid) return valid;
  auto webview = prepare_webview(settings);
  if (!webview) return std::move(webview).error();
  // The native window is created only after the web view spec is ready, so a failed spec leaves no
  // window.
  auto created = windowing_->create_window(window_spec(settings, context_.default_window_icon),
                                           webview.value(), *this);
  if (!created) return std::move(created).error();
  platform::NativeWindow* native = created.value().get();
  // native is taken before the unique pointer moves into the map, which then owns the window; the
  // pointer stays valid while the entry lives.
  windows_.insert_or_assign(settings.label, std::move(created).value());
  // Each web view gets fresh resource tables, one for itself and one for its window, with both
  // labels equal to the window's.
  auto caller = std::make_shared<ipc::Caller>(ipc::Caller{settings.label, settings.label,
                                                          std::make_shared<ipc::ResourceTable>(),
                                                          std::make_shared<ipc::ResourceTable>()});
  webviews_.insert_or_assign(settings.label,
                             Webview{std::move(caller), native, webview.value().url, {}});
  // The directory records the window and its web view under the same label.
  directory_.add(settings.label, settings.label);
  menus_.window_created(settings.label);
  // Before any page can listen, so only the shell's own listeners can hear these.
  const std::string label_payload = nlohmann::json{{"label", settings.label}}.dump();
  (void)events_.emit_json("wevra://webview-created", event_bus::Recipients::everyone(),
                          label_payload);
  (void)events_.emit_json("wevra://window-created", event_bus::Recipients::everyone(),
                          label_payload);
  return support::Unit{};
}

void App::first_ready() {
  for (const auto& settings : context_.configuration.app.windows) {
    // Windows whose settings say not to create them are skipped here.
    if (!settings.create) continue;
    // Any window that fails ends the program before the set-up hook runs.
    if (auto created = create_window(settings); !created) {
      support::panic("Failed to setup app: " + created.error().message);
    }
  }
  // Assets are set up after the configured windows are created and before the hook runs.
  context_.assets.set_up();
  // exchange empties setup_hook_, so the hook runs at most once.
  SetupHook hook = std::exchange(setup_hook_, nullptr);
  if (hook) {
    if (auto done = hook(*this); !done) {
      support::panic("Failed to setup app: error encountered during setup hook: " +
                     done.error().message);
    }
  }
}

void App::stop_work() {
  support::assert_main_thread();
  // The pool stops first, so no new command starts while the resource tables are cleared.
  pool_.stop();
  // The exit event: the resource tables let go of their objects (a command still holding one keeps
  // it until it ends).
  app_resources_->clear();
  for (const auto& [label, webview] : webviews_) {
    for (const auto& table : {webview.caller->resources, webview.caller->window_resources}) {
      if (table) table->clear();
    }
  }
}

void App::window_destroyed(std::string_view label) {
  support::assert_main_thread();
  // The destroyed event goes out while the window's web views are still registered.
  emit_window_event(label, "wevra://destroyed", "null");
  // Labels are collected first because erasing from webviews_ inside that loop would break its
  // iteration.
  std::vector<std::string> closed;
  for (const auto& [webview_label, webview] : webviews_) {
    if (webview.caller->window_label == label) closed.push_back(webview_label);
  }
  // Each document ends before its web view's entry is erased.
  for (const auto& webview_label : closed) {
    end_document(webview_label);
    webviews_.erase(webview_label);
  }
  // Menus and the directory forget the window only after its web views are gone.
  menus_.window_closed(label);
  if (const auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
  directory_.remove_window(label);
  // Nothing in this application keeps it alive without a window.
  if (windows_.empty()) windowing_->exit(0);
}

void App::end_document(std::string_view webview_label) {
  support::assert_main_thread();
  // The number first: whatever is made for the old document from here on is refused or dropped,
  // and what was made before it goes next.
  const ipc::Document ended = documents_.current_document(webview_label);
  documents_.end_current(webview_label);
  events_.document_ended(webview_label);
  channel_data_.drop(webview_label);
  // Last: a dialog closed here completes at once and must find its document ended.
  document_closers_.document_ended(ended);
}

support::Result<int> run_app(AppBuilder builder, context::AppContext context,
                             const platform::WindowingFactory& make_windowing,
                             PlatformServices platform, const ProcessEnd& end_process) {
  // This thread runs the loop: the main thread of the thread contracts, until the App is gone.
  const support::MainThreadRecord main_thread;
  auto windowing = make_windowing();
  // Without a windowing layer, no App is built and the error is returned as is.
  if (!windowing) return std::move(windowing).error();  // the set-up hook is dropped unrun
  App app(std::move(builder), std::move(context), std::move(windowing).value(), platform);
  // run blocks until the loop ends, calling first_ready once the loop is ready, and answers the
  // exit code.
  const int code = app.windowing().run([&app] { app.first_ready(); });
  // Runs after the loop, before App's destructor joins the pool.
  app.stop_work();
  // end_process is optional; without it the code is only returned.
  if (end_process) end_process(code);
  return code;
}

}  // namespace orvel::shell
