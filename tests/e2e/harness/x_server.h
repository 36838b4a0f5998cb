#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvel::e2e {

// An X server of a test's own, on a free display number, with the window manager openbox on it
// once `start_window_manager` ran. The destructor stops both.
class XServer {
 public:
  // Xvfb with one screen of the given size (one monitor).
  static XServer framebuffer(int width, int height);
  // Xorg with the dummy video driver: virtual outputs DUMMY0, DUMMY1, ... on a desktop of up to
  // `width` x `height`; only DUMMY0 is on at first (see `xrandr`).
  static XServer dummy_outputs(int width, int height);

  XServer(XServer&& other) noexcept;
  XServer& operator=(XServer&&) = delete;
  ~XServer();

  // ":N", for DISPLAY.
  [[nodiscard]] const std::string& display() const { return display_; }
  // Starts openbox and waits until it manages the screen.
  void start_window_manager();
  // Runs xrandr with `arguments` on this display; throws when it fails.
  void xrandr(const std::vector<std::string>& arguments) const;

 private:
  XServer();  // makes the folder for logs and configuration
  void start_server(std::vector<std::string> argv);

  std::filesystem::path folder_;
  std::string display_;
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
};

}  // namespace orvel::e2e
