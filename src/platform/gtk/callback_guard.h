#pragma once

#include <glib.h>

#include <exception>
#include <utility>

namespace orvel::platform::gtk {

// Calls into the core from GTK signal handlers and main-loop sources go through here: an exception
// may not cross the C frames of GLib, so it is held, the loop ends, and the loop's owner rethrows
// it on the main thread.
class CallbackGuard {
 public:
  template <class F>
  void operator()(F&& f) {
    if (held_) return;  // after a failure no further event reaches the core
    try {
      f();
    } catch (...) {
      held_ = std::current_exception();
      if (loop_) g_main_loop_quit(loop_);
    }
  }
  void set_loop(GMainLoop* loop) { loop_ = loop; }
  void rethrow_held() {
    if (held_) std::rethrow_exception(std::exchange(held_, nullptr));
  }

 private:
  std::exception_ptr held_;
  GMainLoop* loop_ = nullptr;
};

}  // namespace orvel::platform::gtk
