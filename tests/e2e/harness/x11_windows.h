#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/toolkit_settings.h"

namespace orvel::e2e {

// What the X server knows of one top-level window.
struct XWindowInfo {
  unsigned long id = 0;
  std::string title;
  int x = 0;  // the top-left corner of the client area on the screen
  int y = 0;
  int width = 0;
  int height = 0;
  std::optional<int> min_width, min_height;
  std::optional<int> max_width, max_height;
  bool mapped = false;
};

// Reads windows of the display in $DISPLAY (or the one named) the way a window manager sees them.
class XDisplay {
 public:
  explicit XDisplay(const std::string& name = "");
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Waits for a mapped top-level window of process `pid` with a title (or exactly `title`).
  [[nodiscard]] std::optional<XWindowInfo> wait_for_window(int pid,
                                                           std::chrono::milliseconds timeout,
                                                           std::optional<std::string> title = {});
  // Waits for a mapped top-level window of process `pid` that `wanted` accepts.
  [[nodiscard]] std::optional<XWindowInfo> wait_for_window(
      int pid, std::chrono::milliseconds timeout,
      const std::function<bool(const XWindowInfo&)>& wanted);
  [[nodiscard]] std::optional<XWindowInfo> info(unsigned long id);
  // The window's WM_CLASS: its instance and class names.
  [[nodiscard]] std::optional<std::pair<std::string, std::string>> class_hint(unsigned long id);
  // Waits until the program that owns the top-level `window` has taken every event the server
  // queued for it before now: a _NET_WM_PING, which GTK answers when it reaches it, after handling
  // the events before it. False when no answer came within `timeout`.
  [[nodiscard]] bool handled(unsigned long window, std::chrono::milliseconds timeout);
  // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
  void request_close(unsigned long id);
  // Gives the window a new size, as a window manager does when the user drags its border.
  void resize(unsigned long id, int width, int height);

  // The pop-up windows on the screen (open menus): mapped override-redirect top-level windows,
  // bottom first.
  [[nodiscard]] std::vector<XWindowInfo> popups();
  // Waits until exactly `count` pop-ups are on the screen (and `wanted` accepts them) and gives
  // them.
  [[nodiscard]] std::optional<std::vector<XWindowInfo>> wait_for_popups(
      std::size_t count, std::chrono::milliseconds timeout,
      const std::function<bool(const std::vector<XWindowInfo>&)>& wanted = {});
  // The clipboard's text (the CLIPBOARD selection as UTF-8), as its owner answers for it, waiting
  // until an owner gives text.
  [[nodiscard]] std::optional<std::string> clipboard_text(std::chrono::milliseconds timeout);

  // Real input through the XTEST extension, as a user's mouse and keyboard give it. Each call
  // returns once the X server has handled the input (a round trip), so the events it made are
  // queued for their windows in order; what the program did with them, a test waits for where it
  // shows (the page's report, a window, a property).
  enum Modifier : unsigned { none = 0, ctrl = 1, shift = 2, alt = 4 };
  // A left click at (x, y) of the window's client area, with modifier keys held.
  void click(unsigned long window, int x, int y, unsigned modifiers = none);
  // Presses and releases a key by its X name ("Return", "Escape", "Tab", "a", ...).
  void key(const std::string& keysym_name, unsigned modifiers = none);
  // Types ASCII text key by key.
  void type_text(const std::string& text);
  // Gives the window the keyboard focus (there is no window manager under Xvfb).
  void focus(unsigned long window);
  // Takes the keyboard focus away from every window.
  void focus_root();
  // Two left clicks at (x, y) of the window's client area, quick enough to count as a double click
  // under the toolkit's `settings`. When the previous double click was near, it first waits until
  // the server's clock, by which the toolkit times presses, has gone far enough that these presses
  // cannot count as a third and fourth click.
  void double_click(unsigned long window, int x, int y, const ClickSettings& settings);
  // Moves the pointer to (x, y) of the screen.
  void move_pointer(int x, int y);
  // Maps a dock (a panel) along the top of the screen from x to x + width, `height` high, that
  // reserves its strip of the desktop; it lives as long as this connection. True once the window
  // manager manages the panel and has taken the strip out of the work area, within `timeout`.
  [[nodiscard]] bool add_top_panel(int x, int width, int height,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Asks for the window's top-left corner at (x, y) of the screen, as a pager would.
  void move_window(unsigned long window, int x, int y);

 private:
  struct Press {
    unsigned long window = 0;
    int x = 0;  // in the window's client area
    int y = 0;
    unsigned long server_time = 0;  // not earlier than the presses, on the server's clock
  };
  // The server's clock now, in milliseconds, as it stamps events.
  [[nodiscard]] unsigned long server_time();

  void* display_ = nullptr;
  long pings_ = 0;
  unsigned long clock_window_ = 0;  // a window of ours whose property changes read the clock
  std::optional<Press> last_double_click_;
};

}  // namespace orvel::e2e
