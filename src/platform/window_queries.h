#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windowing.h"
#include "support/geometry.h"

// What the core reads from native windows and the system's monitors, and the one change it asks of
// a window's state. Coordinates are the desktop's logical pixels, as the toolkit gives them; the
// core turns them into physical pixels with the scale factor that goes with them. Main thread only.
namespace orvel::platform {

struct MonitorInfo {
  std::optional<std::string> name;  // the model or connector name, when the system gives one
  support::LogicalRect geometry;    // the whole monitor on the desktop
  support::LogicalRect workarea;    // without the panels and docks
  double scale_factor = 1;          // physical pixels per logical pixel
};

// The states of a window as the window manager and the shell's own settings make them.
struct WindowStates {
  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
};

class WindowQueries {
 public:
  static constexpr std::string_view kServiceName = "window queries";
  virtual ~WindowQueries() = default;

  // Physical pixels per logical pixel of the window.
  [[nodiscard]] virtual double scale_factor(NativeWindow& window) = 0;
  // The client area on the desktop.
  [[nodiscard]] virtual support::LogicalRect inner_rect(NativeWindow& window) = 0;
  // The window with the frame the window manager draws around it, as far as the system tells.
  [[nodiscard]] virtual support::LogicalRect outer_rect(NativeWindow& window) = 0;
  // The web view, its position inside the client area.
  [[nodiscard]] virtual support::LogicalRect webview_rect(NativeWindow& window) = 0;
  [[nodiscard]] virtual std::string title(NativeWindow& window) = 0;
  [[nodiscard]] virtual Theme theme(NativeWindow& window) = 0;
  [[nodiscard]] virtual WindowStates states(NativeWindow& window) = 0;
  // Asks for the window to be maximised or restored; the window manager carries it out later.
  virtual void set_maximized(NativeWindow& window, bool maximized) = 0;

  // Every monitor, in the system's order.
  [[nodiscard]] virtual std::vector<MonitorInfo> monitors() = 0;
  // Where the pointer is on the desktop.
  [[nodiscard]] virtual support::LogicalPoint cursor_position() = 0;
};

}  // namespace orvel::platform
