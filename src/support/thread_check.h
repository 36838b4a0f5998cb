#pragma once

#include <source_location>
#include <string_view>

// Checks of the thread contracts that the headers state ("main thread only"). They are compiled in
// where assertions are (Debug builds and the sanitizer builds) and out of release builds (NDEBUG),
// where they cost nothing.
#if !defined(ORVEL_THREAD_CHECKS)
#if defined(NDEBUG)
#define ORVEL_THREAD_CHECKS 0
#else
#define ORVEL_THREAD_CHECKS 1
#endif
#endif

namespace orvel::support {

inline constexpr bool kThreadChecks = ORVEL_THREAD_CHECKS != 0;

// Ends the process: the function at `where` was called on a thread that its contract does not
// allow. Writes a panic report naming the function and the contract, then aborts rather than
// unwinds: a broken contract is a fault of the program, which no caller may catch and answer as a
// failure.
[[noreturn]] void thread_contract_broken(std::string_view contract,
                                         const std::source_location& where) noexcept;

// For the members of a "main thread only" contract. `loop` (the windowing layer, or anything else
// that answers `is_current()`) knows which thread is the main one.
template <class Loop>
void assert_main_thread(const Loop& loop,
                        const std::source_location& where = std::source_location::current()) {
  if constexpr (kThreadChecks) {
    if (!loop.is_current()) thread_contract_broken("main thread only", where);
  }
}

}  // namespace orvel::support
