#pragma once

#include <source_location>
#include <string_view>
#include <thread>

// Checks of the thread contracts that the headers state ("main thread only"). They are compiled in
// where assertions are (Debug builds, the sanitizer and Clang builds) and wherever the build turns
// them on (ORVEL_THREAD_CHECKS=1: scripts/build.sh, whose tree the tests run); elsewhere, as in a
// packager's release build, they are out and cost nothing.
#if !defined(ORVEL_THREAD_CHECKS)
#if defined(NDEBUG)
#define ORVEL_THREAD_CHECKS 0
#else
#define ORVEL_THREAD_CHECKS 1
#endif
#endif

namespace orvel::support {

inline constexpr bool kThreadChecks = ORVEL_THREAD_CHECKS != 0;

// Makes the constructing thread the main one until the record is destroyed, then restores the one
// recorded before (none, in the product). The shell records the thread that runs the loop.
class MainThreadRecord {
 public:
  MainThreadRecord();
  ~MainThreadRecord();
  MainThreadRecord(const MainThreadRecord&) = delete;
  MainThreadRecord& operator=(const MainThreadRecord&) = delete;

 private:
  std::thread::id previous_;  // a default id: none
};

// False only on a thread other than the recorded main one. Without a record (a test that drives
// parts of the shell without its loop) every thread passes.
[[nodiscard]] bool on_main_thread() noexcept;

// Ends the process: the function at `where` was called on a thread that its contract does not
// allow. Writes a panic report naming the function and the contract, then aborts rather than
// unwinds: a broken contract is a fault of the program, which no caller may catch and answer as a
// failure.
[[noreturn]] void thread_contract_broken(std::string_view contract,
                                         const std::source_location& where) noexcept;

// The check at the top of a member whose contract is "main thread only".
inline void assert_main_thread(
    const std::source_location& where = std::source_location::current()) noexcept {
  if constexpr (kThreadChecks) {
    if (!on_main_thread()) thread_contract_broken("main thread only", where);
  }
}

}  // namespace orvel::support
