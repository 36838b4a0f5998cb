#pragma once

#include <glib-object.h>

#include <utility>

#include "support/unique_function.h"

namespace orvel::platform::gtk {

// The thread that runs the GTK loop, as the rest of the layer reaches it from any thread.
class MainThread {
 public:
  virtual ~MainThread() = default;
  // True on the thread that runs the loop.
  [[nodiscard]] virtual bool is_current() const = 0;
  // True until the loop has been asked to end.
  [[nodiscard]] virtual bool takes_work() const = 0;
  // Runs `task` on the loop after the tasks posted before it. Once the loop has been asked to end,
  // drops the task on the calling thread and returns false.
  virtual bool post(support::UniqueFunction<void()> task) = 0;
};

// One reference of a GObject that only the main thread gives back: GTK and WebKit objects must not
// be finalised on another thread. Released elsewhere, the reference travels to the loop; once the
// loop takes no more work it is kept, since the process ends with the loop.
template <class T>
class MainThreadRef {
 public:
  MainThreadRef() = default;
  // A new reference of `object` (on the main thread).
  static MainThreadRef share(T* object, MainThread& main) {
    g_object_ref(object);
    return MainThreadRef(object, main);
  }
  MainThreadRef(MainThreadRef&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)), main_(other.main_) {}
  MainThreadRef& operator=(MainThreadRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
      main_ = other.main_;
    }
    return *this;
  }
  MainThreadRef(const MainThreadRef&) = delete;
  MainThreadRef& operator=(const MainThreadRef&) = delete;
  ~MainThreadRef() { reset(); }

  [[nodiscard]] T* get() const { return object_; }

  void reset() {
    T* object = std::exchange(object_, nullptr);
    if (!object) return;
    if (main_->is_current()) {
      g_object_unref(object);
      return;
    }
    // A refused task holds the bare pointer only: dropping it releases nothing.
    (void)main_->post([object] { g_object_unref(object); });
  }

 private:
  MainThreadRef(T* object, MainThread& main) : object_(object), main_(&main) {}
  T* object_ = nullptr;
  MainThread* main_ = nullptr;
};

}  // namespace orvel::platform::gtk
