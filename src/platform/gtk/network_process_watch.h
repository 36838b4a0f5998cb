#pragma once

#include <glib.h>

#include <functional>

namespace orvel::platform::gtk {

// Tells when the engine's network process ends while the program goes on (a crash, the memory
// killer). WebKitGTK 2.50 reports nothing of it: the downloads it was writing neither fail nor
// finish (measured), so the shell watches the process itself, through a pidfd in the main loop.
// Main thread only.
class NetworkProcessWatch {
 public:
  explicit NetworkProcessWatch(std::function<void()> ended);
  ~NetworkProcessWatch();
  NetworkProcessWatch(const NetworkProcessWatch&) = delete;
  NetworkProcessWatch& operator=(const NetworkProcessWatch&) = delete;

  // Watches the network process running now, among this program's descendants, unless it is
  // watched already. `ended` runs once when it ends; a later call watches the next one.
  void watch();

 private:
  static gboolean on_ended(gint fd, GIOCondition condition, gpointer self);
  void stop();

  std::function<void()> ended_;
  int pidfd_ = -1;
  guint source_ = 0;
};

}  // namespace orvel::platform::gtk
