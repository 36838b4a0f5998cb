#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace orvel::support {

template <class Signature>
class UniqueFunction;

namespace detail {
template <class T>
inline constexpr bool is_std_function = false;
template <class S>
inline constexpr bool is_std_function<std::function<S>> = true;
}  // namespace detail

// A callable that owns what it holds and can be moved, never copied. std::function needs a
// copyable target, so a task that holds a one-shot responder, an engine reference or a promise
// could not be handed over without a shared wrapper; std::move_only_function is C++23 and the core
// is C++20. A target of up to three pointers that moves without throwing lives inside; a larger
// one on the heap, so moving a UniqueFunction never throws and never moves a large target.
// Calling an empty one throws std::bad_function_call, as std::function does.
template <class R, class... Args>
class UniqueFunction<R(Args...)> {
 public:
  UniqueFunction() noexcept = default;
  UniqueFunction(std::nullptr_t) noexcept {}  // NOLINT: implicit, as std::function's

  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, UniqueFunction> &&
           std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
      UniqueFunction(F&& f) {  // NOLINT: implicit, as std::function's
    using Target = std::decay_t<F>;
    if constexpr (std::is_pointer_v<Target> || std::is_member_pointer_v<Target> ||
                  detail::is_std_function<Target>) {
      if (!f) return;  // a null target makes an empty function
    }
    using M = Model<Target>;
    if constexpr (M::kInline) {
      ::new (static_cast<void*>(storage_)) Target(std::forward<F>(f));
    } else {
      ::new (static_cast<void*>(storage_))
          std::unique_ptr<Target>(std::make_unique<Target>(std::forward<F>(f)));
    }
    ops_ = &M::kOps;
  }

  UniqueFunction(UniqueFunction&& other) noexcept { take(other); }
  UniqueFunction& operator=(UniqueFunction&& other) noexcept {
    if (this != &other) {
      UniqueFunction moved(std::move(other));
      reset();  // the old target goes only once this one holds nothing of it
      take(moved);
    }
    return *this;
  }
  UniqueFunction& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  UniqueFunction(const UniqueFunction&) = delete;
  UniqueFunction& operator=(const UniqueFunction&) = delete;
  ~UniqueFunction() { reset(); }

  [[nodiscard]] explicit operator bool() const noexcept { return ops_ != nullptr; }
  [[nodiscard]] friend bool operator==(const UniqueFunction& f, std::nullptr_t) noexcept {
    return !f;
  }

  R operator()(Args... args) {
    if (!ops_) throw std::bad_function_call();
    return ops_->call(storage_, std::forward<Args>(args)...);
  }

 private:
  static constexpr std::size_t kInlineSize = 3 * sizeof(void*);
  static constexpr std::size_t kInlineAlign = alignof(std::max_align_t);

  struct Ops {
    R (*call)(std::byte* storage, Args&&... args);
    // Moves the stored object from one storage into the other and destroys it in the first.
    void (*move)(std::byte* from, std::byte* to) noexcept;
    void (*destroy)(std::byte* storage) noexcept;
  };

  // How a target of type T is kept: in place, or behind a unique_ptr that is kept in place.
  template <class T>
  struct Model {
    static constexpr bool kInline = sizeof(T) <= kInlineSize && alignof(T) <= kInlineAlign &&
                                    std::is_nothrow_move_constructible_v<T>;
    using Stored = std::conditional_t<kInline, T, std::unique_ptr<T>>;

    static Stored& stored(std::byte* storage) noexcept {
      return *std::launder(reinterpret_cast<Stored*>(storage));
    }
    static T& target(std::byte* storage) noexcept {
      if constexpr (kInline) {
        return stored(storage);
      } else {
        return *stored(storage);
      }
    }
    static R call(std::byte* storage, Args&&... args) {
      if constexpr (std::is_void_v<R>) {
        std::invoke(target(storage), std::forward<Args>(args)...);
      } else {
        return std::invoke(target(storage), std::forward<Args>(args)...);
      }
    }
    static void move(std::byte* from, std::byte* to) noexcept {
      Stored& source = stored(from);
      ::new (static_cast<void*>(to)) Stored(std::move(source));
      source.~Stored();
    }
    static void destroy(std::byte* storage) noexcept { stored(storage).~Stored(); }

    static constexpr Ops kOps{&call, &move, &destroy};
  };

  void take(UniqueFunction& other) noexcept {
    if (!other.ops_) return;
    other.ops_->move(other.storage_, storage_);
    ops_ = std::exchange(other.ops_, nullptr);
  }
  void reset() noexcept {
    // Emptied before the target goes: what its destruction runs sees an empty function.
    if (const Ops* ops = std::exchange(ops_, nullptr)) ops->destroy(storage_);
  }

  alignas(kInlineAlign) std::byte storage_[kInlineSize];
  const Ops* ops_ = nullptr;
};

}  // namespace orvel::support
