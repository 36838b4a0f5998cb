#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

// Process and thread services of the operating system that the core needs directly. Implemented per
// operating system under platform/posix (and platform/win32 for Windows builds).
namespace orvel::platform {

// Writes all of `bytes` to standard error in as few writes as possible. A missing or closed
// standard error counts as success (a windowed program usually has none); an interrupted write is
// retried. Any other failure is returned as an error.
[[nodiscard]] support::Status write_stderr(std::string_view bytes);

// Prepares the process for start-up: a closed pipe on standard error must not end the process with
// a signal; SIGHUP and SIGQUIT, and std::terminate, run the exit cleanup before they end it as
// they would have.
void prepare_process();

// What the process does before it ends on every road that still runs its code: the end of the loop
// (exit_process), a panic or exception that leaves start-up, std::terminate, SIGHUP, SIGQUIT, the
// display going away. Set once by start-up; nothing until then.
using ExitCleanup = void (*)() noexcept;
void set_exit_cleanup(ExitCleanup cleanup);

// Runs the exit cleanup, once in the life of the process. A call while another thread runs it
// waits until that has ended (five seconds at most), so that nobody ends the process halfway
// through it; a call from within the cleanup returns at once. Not for a signal handler.
void run_exit_cleanup() noexcept;

// Runs the exit cleanup, flushes standard output and ends the process at once with `status`: no
// destructor runs.
[[noreturn]] void exit_process(int status);

// The system's id of the calling thread, as reports show it.
[[nodiscard]] std::uint64_t current_thread_id();

// Gives the calling thread a system name. Systems with a short limit get the longest prefix that
// fits; failures are ignored (the name is only a convenience for debuggers).
void set_current_thread_system_name(std::string_view name);

// A started thread. join() waits without a time limit; the destructor joins if nobody did.
class Thread {
 public:
  virtual ~Thread() = default;
  [[nodiscard]] virtual support::Status join() = 0;
};

// Starts a thread whose stack is `stack_bytes` large (reserved; pages are committed as used).
[[nodiscard]] support::Result<std::unique_ptr<Thread>> start_thread(std::size_t stack_bytes,
                                                                    std::function<void()> body);

// Fills `out` from the operating system's cryptographic random generator. A failure is fatal for
// the caller: there is no weaker fallback.
[[nodiscard]] support::Status fill_random(std::span<std::uint8_t> out);

}  // namespace orvel::platform
