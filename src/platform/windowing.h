#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/geometry.h"
#include "support/result.h"
#include "support/unique_function.h"

// The windowing layer: the event loop, native windows and their web views. The core decides what to
// create; an implementation (platform/gtk on Linux) creates it. Everything here runs on the main
// thread unless a member says otherwise.
namespace orvel::platform {

struct Icon {
  std::span<const std::uint8_t> rgba;  // four bytes a pixel, row after row
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A native window as the core asks for it. Sizes and positions are logical pixels.
struct WindowSpec {
  std::string label;
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;  // used only when both are present
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  Icon icon;
};

// A request to one of a web view's local schemes, as the engine delivered it.
struct SchemeRequest {
  std::string method;
  std::string uri;  // in the scheme's own form, e.g. "ipc://localhost/plugin%3Aapp%7Cversion"
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // "Content-Type" among them
  std::vector<std::uint8_t> body;
  // When set, the body instead: bytes the sender keeps too (an answer kept for a resend), which
  // the engine reads where they are.
  std::shared_ptr<const std::vector<std::uint8_t>> shared_body;
  [[nodiscard]] std::span<const std::uint8_t> body_bytes() const {
    return shared_body ? std::span<const std::uint8_t>(*shared_body)
                       : std::span<const std::uint8_t>(body);
  }
};

// Answers one scheme request, once, from any thread: calling it spends it (a later call does
// nothing), and the layer delivers the response on the main thread, responses of one web view in
// the order they were given. Dropped without a call, it sends no response: the request ends as a
// failed load, as one that nothing handles, so the engine does not keep it. It can be moved, not
// copied, so that what it holds of the engine has one owner.
class SchemeResponder {
 public:
  SchemeResponder() = default;
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, SchemeResponder> &&
           std::is_invocable_v<F&, SchemeResponse>)
      SchemeResponder(F send)  // any callable that sends a response
      : send_(std::move(send)) {}
  SchemeResponder(SchemeResponder&&) noexcept = default;
  SchemeResponder& operator=(SchemeResponder&&) noexcept = default;

  void operator()(SchemeResponse response) {
    // Spent before the call; what the sender holds goes with it, on this thread.
    if (auto send = std::exchange(send_, nullptr)) send(std::move(response));
  }

 private:
  support::UniqueFunction<void(SchemeResponse)> send_;
};

// Serves a local scheme: (web-view label, request, responder). Runs on the main thread.
using SchemeHandler = std::function<void(std::string_view, SchemeRequest, SchemeResponder)>;

// A top-level document as the layer knows it, from the moment its window object is made and before
// any script runs in it. Nothing the page does decides either field.
struct PageDocument {
  // Names this document and no other, in any web view, ever: a later document of the same address
  // (a reload) gets another. Letters and digits only.
  std::string token;
  // The document's own origin, serialised as its scripts read `self.origin`: the inner origin of a
  // "blob:" document, "null" for an opaque one (a sandboxed page, "about:" and "data:" documents,
  // and whatever the layer cannot tell for sure).
  std::string origin;
  friend bool operator==(const PageDocument&, const PageDocument&) = default;
};

// Receives a text that a top-level document posted through `window.ipc.postMessage`: (the document
// that posted it, the address it was loaded at, the text). Runs on the main thread.
using MessageHandler =
    std::function<void(const PageDocument&, std::string_view url, std::string_view text)>;

// A script run at the start of every document, before the document's own scripts.
struct UserScript {
  std::string source;
  bool main_frame_only = true;
};

// The web view that fills a window.
struct WebViewSpec {
  std::string label;
  std::string url;  // the first navigation
  std::optional<std::string> user_agent;
  bool javascript_disabled = false;
  bool zoom_hotkeys_enabled = false;
  bool devtools = false;
  bool incognito = false;
  std::optional<std::string> data_directory;                   // where the engine keeps its profile
  std::vector<UserScript> scripts;                             // in order
  std::vector<std::pair<std::string, SchemeHandler>> schemes;  // by scheme name
  // The layer defines `window.ipc` in every top-level document, ahead of `scripts`, and hands
  // what it posts here.
  MessageHandler message_handler;
  // The number of the web view's current top-level document as the shell counts them: what the
  // layer keeps for a document (its waiting downloads) ends with it. Main thread.
  std::function<std::uint64_t()> current_document;
};

// Media capture that a page may ask for.
enum class MediaKind : std::uint32_t { microphone = 1, camera = 2 };
enum class PermissionState : std::uint32_t { allow = 1 };

// A page's request for the microphone, the camera or both.
struct MediaRequest {
  bool microphone = false;
  bool camera = false;
  std::string origin;  // the serialised origin of the document that asked, as the engine knows it
};
enum class RequestDecision { allow, engine_default };

// The engine's web view itself, handed to a closure that configures it.
class NativeWebview {
 public:
  virtual ~NativeWebview() = default;
  // Installs the handler that decides the page's media requests; it runs on the main thread for
  // every request as long as the web view lives. `engine_default` leaves the request to the
  // engine (WebKitGTK denies it).
  virtual support::Status set_media_request_handler(
      std::function<RequestDecision(const MediaRequest&)> handler) = 0;
  // Records the state of `kind` for `origin` in the web view's profile; the engine answers the
  // page's permission queries from it. Completes later; nothing waits for it.
  virtual support::Status set_permission_state(MediaKind kind, std::string_view origin,
                                               PermissionState state) = 0;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  [[nodiscard]] virtual std::string_view label() const = 0;
  // Runs `script` in the web view's top document when that is the document `document_token` names
  // (`PageDocument::token`), never in another, whatever the engine shows by the time the script
  // reaches it; nothing waits for it and its outcome is ignored. Main thread only.
  virtual void evaluate_script(std::string_view document_token, std::string_view script) = 0;
  // Starts a navigation of the web view to `url`, as a link would (main thread only).
  virtual void load_url(std::string_view url) = 0;
  // Runs `closure` at once with the native web view of this window (main thread only). The handle
  // holds references of its own for the call and releases them before this returns. Returns false
  // when the window has no web view (any more).
  virtual bool with_native_webview(const std::function<void(NativeWebview&)>& closure) = 0;
};

// Finds the native windows the shell created, by label (for dialogs owned by the calling window).
// Main thread only.
class WindowLookup {
 public:
  static constexpr std::string_view kServiceName = "window lookup";
  virtual ~WindowLookup() = default;
  [[nodiscard]] virtual NativeWindow* find_window(std::string_view label) = 0;
};

// The desktop's light or dark preference.
enum class Theme { light, dark };

// One step of a drag of files from another program over a window.
struct FileDrag {
  enum class Phase { enter, over, drop, leave };
  Phase phase = Phase::enter;
  std::vector<std::string> paths;      // native absolute paths; for enter and drop
  support::PhysicalPosition position;  // the pointer in the client area; for all but leave
};

// Why the process that ran a web view's pages ended.
enum class WebProcessEnd {
  crashed,
  memory_limit,  // the system ended it for the memory it used
  ended_on_request,
};

// Told by the windowing layer about what happens to the windows it created.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The native window is gone (closed by the user or destroyed).
  virtual void window_destroyed(std::string_view label) = 0;
  // Files or folders dragged from outside over the window. They never reach the page as a drag or
  // drop of its own.
  virtual void file_drag(std::string_view label, FileDrag drag) = 0;
  // The client area has a new size.
  virtual void window_resized(std::string_view label, support::PhysicalSize inner) = 0;
  // The window (its outer top-left corner) has moved.
  virtual void window_moved(std::string_view label, support::PhysicalPosition position) = 0;
  virtual void focus_changed(std::string_view label, bool focused) = 0;
  virtual void scale_changed(std::string_view label, double scale_factor,
                             support::PhysicalSize inner) = 0;
  virtual void theme_changed(std::string_view label, Theme theme) = 0;
  // The user or the system asks to close the window. True keeps it open.
  [[nodiscard]] virtual bool close_requested(std::string_view label) = 0;
  // The web view committed a new top-level document (a navigation, a reload, Back): the one it
  // showed has ended. The new one is not known until `document_started` names it.
  virtual void document_replaced(std::string_view webview_label) = 0;
  // The web view's top-level document has its window object, before any script runs in it. Only
  // documents that can run scripts are named.
  virtual void document_started(std::string_view webview_label, const PageDocument& document) = 0;
  // The process that ran the web view's page ended while the web view lives on: its document is
  // gone, and nothing runs in the web view until something is loaded. `url` is the address the web
  // view showed or was loading.
  virtual void web_process_ended(std::string_view webview_label, WebProcessEnd reason,
                                 std::string_view url) = 0;
};

class Windowing {
 public:
  virtual ~Windowing() = default;

  // Runs the event loop on the calling (main) thread. `ready` is called once, on the loop's first
  // pass. Returns the code given to exit(). An exception that escapes a callback of the core ends
  // the loop and is rethrown from here.
  [[nodiscard]] virtual int run(std::function<void()> ready) = 0;
  // Asks the loop to end with `code` once the current event is handled.
  virtual void exit(int code) = 0;
  // Runs `task` on the main thread, after the tasks posted before it. Callable from any thread.
  // Returns false, and drops the task, once the loop has been asked to end or has ended. Tasks
  // still waiting when the loop ends are destroyed without running.
  virtual bool post(support::UniqueFunction<void()> task) = 0;
  // True on the main thread: the one that made the layer and runs the loop. Callable from any
  // thread.
  [[nodiscard]] virtual bool is_current() const = 0;

  [[nodiscard]] virtual support::Result<std::unique_ptr<NativeWindow>> create_window(
      const WindowSpec& window, const WebViewSpec& webview, WindowEvents& events) = 0;

  // The origin at which a local scheme of the web views is served ("wevra", "ipc"), in the form the
  // page sees it. Engines differ: the core never writes this form itself.
  [[nodiscard]] virtual std::string local_origin(std::string_view scheme, bool https) const = 0;
};

// Makes the windowing layer; fails when no display can be opened.
using WindowingFactory = std::function<support::Result<std::unique_ptr<Windowing>>()>;

}  // namespace orvel::platform
