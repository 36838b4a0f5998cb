#pragma once

#include <cstdint>
#include <string_view>

#include "context/app_context.h"
#include "ipc/service_set.h"

// Commands of the end-to-end test build only, never of the product: they let the page drive what
// native code does on its own in the product (channel sends), and give benchmarks a plain command
// to compare against.
namespace orvel::e2e {

inline constexpr std::string_view kProbeSetName = "e2e";

// Byte i of a pattern message; the test pages compute the same.
[[nodiscard]] constexpr std::uint8_t pattern_byte(std::uint64_t i) {
  return static_cast<std::uint8_t>(i * 131 + (i >> 8));
}

// "send" (asynchronous): `channel` (a channel value) and `messages`, a list of {"json": value},
// {"bytes": [..]} or {"pattern": size}, sent in that order, or {"sleep": milliseconds} between
// them; answers the number of messages sent, or the first send's failure. The channel is let go
// when the command ends, so the page then gets the end notice.
// "bytes" (asynchronous): answers `size` pattern bytes as raw bytes, after `ms` milliseconds (at
// once when absent).
// "send" and "bytes" with a `key` count a start of that key as "runs" does.
// "echo" (asynchronous): answers its argument `value`, any JSON value.
// "later" (asynchronous): answers `value` after `ms` milliseconds.
// "settled" (asynchronous, also granted to other origins on this machine): answers, with the
// number still running (0), once every other "send", "later" and "runs" under way has answered.
// "runs" (asynchronous): counts a start of a call of `key` and answers that count after `ms`
// milliseconds (0 when absent), or with `fail` true fails with "run <count> failed"; with `read`
// true it only answers how many have started.
// "running" (asynchronous): answers how many "send", "later", "runs" and waiting "bytes" calls
// are under way.
[[nodiscard]] ipc::ServiceSet probe_set();

// The context with the probe set's commands granted to the window "main" for local pages.
[[nodiscard]] context::AppContext with_probe_grants(context::AppContext context);

}  // namespace orvel::e2e
