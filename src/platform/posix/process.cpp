#include "platform/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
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

std::atomic<ExitCleanup> g_exit_cleanup{nullptr};
enum class CleanupState { not_run, running, done };
std::atomic<CleanupState> g_cleanup_state{CleanupState::not_run};
thread_local bool t_in_cleanup = false;

// SIGHUP and SIGQUIT end the process as they always did, after the exit cleanup. A handler may do
// little more than write to a pipe, so a thread of its own reads the pipe and runs the cleanup as
// ordinary code, then ends the process with the same signal: whoever waits for the process learns
// which one, and SIGQUIT still leaves a core where that is allowed.
constexpr std::array<int, 2> kEndSignals = {SIGHUP, SIGQUIT};
int g_end_signal_pipe[2] = {-1, -1};

void on_end_signal(int signal_number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  (void)!::write(g_end_signal_pipe[1], &byte, 1);  // a full pipe: one is on its way already
  errno = saved;
}

void* watch_end_signals(void* /*unused*/) {
  set_current_thread_system_name("end signals");
  unsigned char signal_number = 0;
  for (;;) {
    const ssize_t count = ::read(g_end_signal_pipe[0], &signal_number, 1);
    if (count == 1) break;
    if (count < 0 && errno == EINTR) continue;
    return nullptr;
  }
  run_exit_cleanup();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(signal_number, &default_action, nullptr);
  sigset_t only{};
  ::sigemptyset(&only);
  ::sigaddset(&only, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);  // not reached: the signal's default is to end the process
}

// False when the watcher could not be started; the signals then keep their default. A signal the
// process was started with ignored (nohup, a background job) stays ignored.
bool handle_end_signals() {
  if (::pipe2(g_end_signal_pipe, O_CLOEXEC) != 0) return false;
  (void)::fcntl(g_end_signal_pipe[1], F_SETFL, O_NONBLOCK);
  ThreadAttributes attributes;
  pthread_t watcher{};
  if (attributes.status() != 0 || pthread_attr_setstacksize(attributes.get(), 256 * 1024) != 0 ||
      pthread_create(&watcher, attributes.get(), &watch_end_signals, nullptr) != 0) {
    ::close(g_end_signal_pipe[0]);
    ::close(g_end_signal_pipe[1]);
    return false;
  }
  (void)pthread_detach(watcher);
  struct sigaction action {};
  action.sa_handler = &on_end_signal;
  action.sa_flags = SA_RESTART;
  ::sigemptyset(&action.sa_mask);
  for (const int signal_number : kEndSignals) {
    struct sigaction inherited {};
    if (::sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
  return true;
}

std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void on_terminate() {
  run_exit_cleanup();
  if (g_previous_terminate) g_previous_terminate();  // the library's report, then abort
  std::abort();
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
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    std::signal(SIGPIPE, SIG_IGN);
    (void)handle_end_signals();
    g_previous_terminate = std::set_terminate(&on_terminate);
  });
}

void set_exit_cleanup(ExitCleanup cleanup) {
  g_exit_cleanup.store(cleanup);
}

void run_exit_cleanup() noexcept {
  if (t_in_cleanup) return;
  auto expected = CleanupState::not_run;
  if (g_cleanup_state.compare_exchange_strong(expected, CleanupState::running)) {
    t_in_cleanup = true;
    if (const ExitCleanup cleanup = g_exit_cleanup.load()) cleanup();
    t_in_cleanup = false;
    g_cleanup_state.store(CleanupState::done);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (g_cleanup_state.load() != CleanupState::done &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void exit_process(int status) {
  run_exit_cleanup();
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
