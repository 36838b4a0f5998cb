#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/ipc_scheme.h"
#include "channels/channel_data_queue.h"
#include "context/app_context.h"
#include "event_bus/events.h"
#include "ipc/dispatch.h"
#include "ipc/document_closers.h"
#include "ipc/documents.h"
#include "ipc/main_thread.h"
#include "menu_model/menus.h"
#include "platform/dialogs.h"
#include "platform/known_folders.h"
#include "platform/launcher.h"
#include "platform/menus.h"
#include "platform/window_queries.h"
#include "platform/windowing.h"
#include "sets/fs/scope.h"
#include "sets/path/base_directory.h"
#include "shell/app_builder.h"
#include "shell/web_process_restarts.h"
#include "shell/webview_script_queue.h"
#include "shell/window_directory.h"
#include "support/thread_pool.h"

namespace orvel::shell {

// What the application takes from the platform besides its windowing layer.
struct PlatformServices {
  const platform::KnownFolders* folders = nullptr;  // the system's when null
  platform::Launcher* launcher = nullptr;           // opening addresses and showing files
  platform::Dialogs* dialogs = nullptr;             // message boxes and file choosers
  // Sizes, positions and states of the windows, and the monitors.
  platform::WindowQueries* window_queries = nullptr;
  platform::MenuToolkit* menus = nullptr;  // menu bars and pop-up menus
};

// A web view the shell created, as the command surface sees it.
struct Webview {
  std::shared_ptr<ipc::Caller> caller;
  platform::NativeWindow* window = nullptr;  // owned by the App's window list
  std::string front_end_url;                 // the page it opened with
  WebProcessRestarts restarts;               // how the ends of its web process are answered
};

// The running application: the context, the windowing layer, the windows it created, and the
// command surface behind the bridge.
class App final : public platform::WindowEvents, public platform::WindowLookup {
 public:
  App(AppBuilder builder, context::AppContext context,
      std::unique_ptr<platform::Windowing> windowing, PlatformServices platform);
  // Waits for the running commands before anything they may reach goes.
  ~App() override;

  // The loop's first pass: creates the configured windows, sets up the asset source, runs the
  // set-up hook. A failure is a fatal stop ("Failed to setup app: ...").
  void first_ready();
  // After the loop has ended: no command starts any more (queued ones are dropped, running ones go
  // on unanswered) and the resource tables are cleared.
  void stop_work();

  [[nodiscard]] const context::AppContext& context() const { return context_; }
  [[nodiscard]] platform::Windowing& windowing() { return *windowing_; }
  [[nodiscard]] platform::NativeWindow* window(std::string_view label);
  // Main thread only: other threads find the labels in the window directory.
  [[nodiscard]] const Webview* webview(std::string_view label) const;
  // True when every web view of the window bears the window's own label (or it holds none).
  [[nodiscard]] bool webviews_of_window_bear_its_label(std::string_view window_label) const;
  [[nodiscard]] ipc::Services& services() { return services_; }
  // Runs scripts in a web view's page, in order, from any thread.
  [[nodiscard]] ipc::WebviewScripts& scripts() { return scripts_; }
  // Named events: the page's listeners and the shell's own emits.
  [[nodiscard]] event_bus::Events& events() { return events_; }
  // Which document each web view shows.
  [[nodiscard]] const ipc::Documents& documents() const { return documents_; }

  // Creates one window with its web view from its settings.
  [[nodiscard]] support::Status create_window(const context::WindowSettings& settings);

  void window_destroyed(std::string_view label) override;
  // The window's own events, emitted to the pages (shell/window_events.cpp).
  void file_drag(std::string_view label, platform::FileDrag drag) override;
  void window_resized(std::string_view label, support::PhysicalSize inner) override;
  void window_moved(std::string_view label, support::PhysicalPosition position) override;
  void focus_changed(std::string_view label, bool focused) override;
  void scale_changed(std::string_view label, double scale_factor,
                     support::PhysicalSize inner) override;
  void theme_changed(std::string_view label, platform::Theme theme) override;
  [[nodiscard]] bool close_requested(std::string_view label) override;
  // The web view committed a new top-level document: the old one ends.
  void document_replaced(std::string_view webview_label) override;
  // The layer named the web view's document: from now on it is served.
  void document_started(std::string_view webview_label,
                        const platform::PageDocument& document) override;
  // Loads the front end again, or an explanation (shell/window_events.cpp).
  void web_process_ended(std::string_view webview_label, platform::WebProcessEnd reason,
                         std::string_view url) override;

  // The web view's current document has ended, whatever ended it (a new document committed, its
  // web process gone, the web view closed). Main thread only. In this order: the web view's
  // document number moves on, so that every script, channel message and queued entry made for the
  // old document is dropped (scripts at their turn, channels at their next send); then the old
  // document's listener records and channel-data entries go. Calls made by the old document that
  // are still running answer into nothing. Nothing is made for the next document until the layer
  // names it (`document_started`).
  void end_document(std::string_view webview_label);

  [[nodiscard]] platform::NativeWindow* find_window(std::string_view label) override {
    return window(label);
  }

 private:
  [[nodiscard]] support::Result<platform::WebViewSpec> prepare_webview(
      const context::WindowSettings& settings);
  void emit_window_event(std::string_view label, std::string_view event, std::string payload_json);
  // Answers from the asset store; "Access-Control-Allow-Origin" is the page's window origin.
  void serve_application_scheme(std::string_view window_origin, platform::SchemeRequest request,
                                platform::SchemeResponder responder) const;

  std::string invoke_key_;
  std::vector<ipc::ServiceSet> service_sets_;
  SetupHook setup_hook_;
  context::AppContext context_;
  std::unique_ptr<platform::Windowing> windowing_;
  ipc::Documents documents_;               // each web view's current document, for every thread
  ipc::DocumentClosers document_closers_;  // what each document opened (its dialogs)
  // The calls that came over the bridge, for the message road; outlives the workers that answer.
  bridge::BridgeCalls bridge_calls_;
  WebviewScriptQueue scripts_;
  channels::ChannelDataQueue channel_data_;  // outlives the workers, which may hold channels
  WindowDirectory directory_;                // the labels of windows_ and webviews_, for workers
  event_bus::Events events_;
  menu_model::Menus
      menus_;  // outlives the workers; its channels end while the web views still exist
  const platform::KnownFolders& folders_;
  PlatformServices platform_;
  sets::path::BaseDirectories base_directories_;
  sets::fs::FsScope fs_scope_;
  std::string ipc_protocol_script_;
  support::ThreadPool pool_;
  std::shared_ptr<ipc::ResourceTable> app_resources_;
  ipc::Services services_;
  std::unique_ptr<ipc::Dispatcher> dispatcher_;
  std::unique_ptr<bridge::AcceptancePath> acceptance_;
  std::map<std::string, std::unique_ptr<platform::NativeWindow>, std::less<>> windows_;
  std::map<std::string, Webview, std::less<>> webviews_;  // main thread only
  ipc::MainThread main_thread_;
};

// Ends the process with the given status; the product's never returns.
using ProcessEnd = std::function<void(int status)>;

// Runs the application until its event loop ends, then stops its work. With `end_process`, that is
// called next with the loop's exit code while the application still stands, so that a command
// still running (a read that never returns, say) neither keeps the process alive nor sees freed
// state. Otherwise the application is torn down, which waits for the running commands, and the code
// is returned. Fails, without running the set-up hook, when the windowing layer cannot be made.
[[nodiscard]] support::Result<int> run_app(AppBuilder builder, context::AppContext context,
                                           const platform::WindowingFactory& make_windowing,
                                           PlatformServices platform = {},
                                           const ProcessEnd& end_process = {});

}  // namespace orvel::shell
