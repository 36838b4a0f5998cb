#pragma once

#include <glib-object.h>

#include <utility>

namespace orvel::platform::gtk {

// Owns one reference of a GObject.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a "transfer full" result).
  static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  // Takes a new reference of an object owned elsewhere.
  static GObjectPtr share(T* object) {
    if (object) g_object_ref(object);
    return GObjectPtr(object);
  }
  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() {
    if (object_) g_object_unref(object_);
  }

  [[nodiscard]] T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// A weak reference to a GObject: gives the object while it lives, nothing once it is gone.
template <class T>
class GObjectWeakRef {
 public:
  explicit GObjectWeakRef(T* object) { g_weak_ref_init(&ref_, object); }
  ~GObjectWeakRef() { g_weak_ref_clear(&ref_); }
  GObjectWeakRef(const GObjectWeakRef&) = delete;
  GObjectWeakRef& operator=(const GObjectWeakRef&) = delete;

  // A reference of the object while it lives.
  [[nodiscard]] GObjectPtr<T> get() {
    return GObjectPtr<T>::adopt(static_cast<T*>(g_weak_ref_get(&ref_)));
  }

 private:
  GWeakRef ref_;
};

}  // namespace orvel::platform::gtk
