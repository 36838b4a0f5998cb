#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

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

// The web view that fills a window.
struct WebViewSpec {
  std::string label;
  std::string url;  // the first navigation
  std::optional<std::string> user_agent;
  bool javascript_disabled = false;
  bool zoom_hotkeys_enabled = false;
  bool devtools = false;
  bool incognito = false;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  [[nodiscard]] virtual std::string_view label() const = 0;
};

// Told by the windowing layer about what happens to the windows it created.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The native window is gone (closed by the user or destroyed).
  virtual void window_destroyed(std::string_view label) = 0;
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

  [[nodiscard]] virtual support::Result<std::unique_ptr<NativeWindow>> create_window(
      const WindowSpec& window, const WebViewSpec& webview, WindowEvents& events) = 0;

  // The origin at which a local scheme of the web views is served ("wevra", "ipc"), in the form the
  // page sees it. Engines differ: the core never writes this form itself.
  [[nodiscard]] virtual std::string local_origin(std::string_view scheme, bool https) const = 0;
};

// Makes the windowing layer; fails when no display can be opened.
using WindowingFactory = std::function<support::Result<std::unique_ptr<Windowing>>()>;

}  // namespace orvel::platform
