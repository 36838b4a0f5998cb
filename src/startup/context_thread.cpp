/*
 * Runs the context build on a named thread of its own and brings the outcome back through a
 * variant that the thread writes once and the caller reads after the join. A panic or any other
 * exception in the build ends as BuildFailed, and the caller returns nullopt. Failing to start or
 * join the thread, or a thread that wrote nothing, panics on the calling thread.
 */
#include "startup/context_thread.h"

#include <variant>

#include "platform/process.h"
#include "support/panic.h"

namespace orvel::startup {
namespace {

struct BuildFailed {};
// Written once by the context thread before it ends; read by the caller after the join.
using ResultSlot = std::variant<std::monostate, context::AppContext, BuildFailed>;

// The thread start site is reported where start-up invokes the context build.
constexpr support::PanicSite kThreadStartSite{"src\\lib", 98, 14};

}  // namespace

std::optional<context::AppContext> build_context_on_thread(const ContextBuilder& build,
                                                           context::EmbeddedAssets assets) {
  // The body captures this by reference, which holds because the join below waits before the frame
  // ends.
  ResultSlot slot;
  auto body = [&slot, &build, assets = std::move(assets)]() mutable {
    support::set_current_thread_name(std::string(kContextThreadName));
    platform::set_current_thread_system_name(kContextThreadName);
    try {
      slot.emplace<context::AppContext>(build(std::move(assets)));
    } catch (const support::Panic&) {
      slot.emplace<BuildFailed>();
    } catch (const std::exception& error) {
      // Passing the message through support::panic ends the build the same way as a panic, and its
      // Panic is caught just below.
      try {
        support::panic(error.what());
      } catch (const support::Panic&) {
        slot.emplace<BuildFailed>();
      }
    }
  };
  auto thread = platform::start_thread(kContextThreadStack, std::move(body));
  if (!thread) {
    support::panic("unable to create thread with 8MiB stack: " + thread.error().message,
                   kThreadStartSite);
  }
  if (auto joined = thread.value()->join(); !joined) {
    support::panic("failed to join on thread: " + joined.error().message);
  }
  if (std::holds_alternative<BuildFailed>(slot)) return std::nullopt;
  // An empty slot after a successful join means the body left without writing a result.
  if (std::holds_alternative<std::monostate>(slot)) {
    support::panic("threads should not terminate unexpectedly");
  }
  return std::get<context::AppContext>(std::move(slot));
}

}  // namespace orvel::startup
