#include "platform/process.h"

#include <pthread.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

namespace orvel::platform {
namespace {

std::string errno_text(int error) {
  // strerrordesc_np gives the English text whatever the locale, as reports should read.
  const char* text = strerrordesc_np(error);
  return text ? std::string(text) : "unknown error " + std::to_string(error);
}

class PosixThread final : public Thread {
 public:
  explicit PosixThread(pthread_t handle) : handle_(handle) {}
  PosixThread(const PosixThread&) = delete;
  PosixThread& operator=(const PosixThread&) = delete;
  ~PosixThread() override {
    if (!joined_) (void)join();
  }

  support::Status join() override {
    if (joined_) return support::Unit{};
    const int rc = pthread_join(handle_, nullptr);
    joined_ = true;
    if (rc != 0) return support::make_error(errno_text(rc));
    return support::Unit{};
  }

 private:
  pthread_t handle_;
  bool joined_ = false;
};

// pthread attributes, destroyed on every path.
class ThreadAttributes {
 public:
  ThreadAttributes() : rc_(pthread_attr_init(&attr_)) {}
  ~ThreadAttributes() {
    if (rc_ == 0) pthread_attr_destroy(&attr_);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  [[nodiscard]] int status() const { return rc_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  int rc_;
};

void* thread_entry(void* raw) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  (*body)();
  return nullptr;
}

}  // namespace

support::Status write_stderr(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EBADF) return support::Unit{};  // no standard error: nothing to show, no failure
      return support::make_error(errno_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return support::Unit{};
}

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
}

void exit_process(int status) {
  std::fflush(stdout);
  ::_exit(status);
}

std::uint64_t current_thread_id() {
  return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

void set_current_thread_system_name(std::string_view name) {
  // Linux allows 15 bytes and a terminator.
  char buffer[16] = {};
  const std::size_t n = name.size() < 15 ? name.size() : 15;
  std::memcpy(buffer, name.data(), n);
  (void)pthread_setname_np(pthread_self(), buffer);
}

support::Result<std::unique_ptr<Thread>> start_thread(std::size_t stack_bytes,
                                                      std::function<void()> body) {
  ThreadAttributes attributes;
  if (attributes.status() != 0) return support::make_error(errno_text(attributes.status()));
  if (const int rc = pthread_attr_setstacksize(attributes.get(), stack_bytes); rc != 0) {
    return support::make_error(errno_text(rc));
  }
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t handle{};
  if (const int rc = pthread_create(&handle, attributes.get(), &thread_entry, owned.get());
      rc != 0) {
    return support::make_error(errno_text(rc) + " (os error " + std::to_string(rc) + ")");
  }
  (void)owned.release();  // the thread owns it now
  return std::unique_ptr<Thread>(std::make_unique<PosixThread>(handle));
}

support::Status fill_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return support::make_error(errno_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return support::Unit{};
}

}  // namespace orvel::platform
