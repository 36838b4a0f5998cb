#include "support/thread_check.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "support/panic.h"

namespace orvel::support {
namespace {

// The main thread's id, or a default id while none is recorded. Read on every check: a relaxed
// load, since the record is made before the threads that check it start.
std::atomic<std::thread::id> g_main_thread;

}  // namespace

MainThreadRecord::MainThreadRecord()
    : previous_(g_main_thread.exchange(std::this_thread::get_id())) {}

MainThreadRecord::~MainThreadRecord() {
  g_main_thread.store(previous_);
}

bool on_main_thread() noexcept {
  const std::thread::id main = g_main_thread.load(std::memory_order_relaxed);
  return main == std::thread::id() || main == std::this_thread::get_id();
}

void thread_contract_broken(std::string_view contract, const std::source_location& where) noexcept {
  std::string message(contract);
  message += ": `";
  message += where.function_name();
  message += "` was called on another thread";
  report_panic(message, {where.file_name(), static_cast<unsigned>(where.line()),
                         static_cast<unsigned>(where.column())});
  std::abort();
}

}  // namespace orvel::support
