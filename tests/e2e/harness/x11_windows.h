#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orvel::e2e {

// What the X server knows of one top-level window.
struct XWindowInfo {
  unsigned long id = 0;
  std::string title;
  int width = 0;
  int height = 0;
  std::optional<int> min_width, min_height;
  std::optional<int> max_width, max_height;
  bool mapped = false;
};

// Reads windows of the display in $DISPLAY the way a window manager sees them.
class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Waits for a mapped top-level window of process `pid` with a title.
  [[nodiscard]] std::optional<XWindowInfo> wait_for_window(int pid,
                                                           std::chrono::milliseconds timeout);
  [[nodiscard]] std::optional<XWindowInfo> info(unsigned long id);
  // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
  void request_close(unsigned long id);

 private:
  void* display_ = nullptr;
};

}  // namespace orvel::e2e
