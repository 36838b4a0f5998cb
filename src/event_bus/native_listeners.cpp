/*
 * Keeps handlers in a table keyed by event name and lets only one thread at a time call them. emit
 * queues its request, then whoever wins `busy_` drains the queue, calling run for each. run copies
 * the reached handlers under `table_mutex_` and calls them after letting go, so a handler may add,
 * remove or emit without deadlock. The queue has its own lock, so queuing never waits on the
 * table.
 */
#include "event_bus/native_listeners.h"

#include <memory>
#include <utility>

namespace orvel::event_bus {

void NativeListeners::add(std::string_view event, EventId id, EventTarget target, Handler handler) {
  const support::MutexLock lock(table_mutex_);
  // Each handler sits behind a shared pointer so that run can keep it alive after the table lock
  // is gone.
  table_[std::string(event)].push_back(
      {id, std::move(target), std::make_shared<const Handler>(std::move(handler))});
}

void NativeListeners::remove(std::string_view event, EventId id) {
  const support::MutexLock lock(table_mutex_);
  const auto it = table_.find(event);
  if (it == table_.end()) return;
  std::erase_if(it->second, [id](const Entry& entry) { return entry.id == id; });
  // An event left with no entries is dropped, so run's lookup returns early for it.
  if (it->second.empty()) table_.erase(it);
}

void NativeListeners::emit(std::string event, Recipients recipients, std::string payload_json) {
  {
    const support::MutexLock lock(queue_mutex_);
    queue_.push_back({std::move(event), std::move(recipients), std::move(payload_json)});
  }
  for (;;) {
    // Only tried: a busy table means its holder will run what was just queued.
    if (busy_.exchange(true)) return;
    {
      struct Release {
        std::atomic<bool>& busy;
        ~Release() { busy = false; }  // also when a handler throws
      } release{busy_};
      Pending next;
      while (take_next(next)) run(next);
    }
    // Something queued between the last look and letting go would otherwise wait for the next
    // emit.
    const support::MutexLock lock(queue_mutex_);
    if (queue_.empty()) return;
  }
}

bool NativeListeners::take_next(Pending& next) {
  const support::MutexLock lock(queue_mutex_);
  if (queue_.empty()) return false;
  next = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void NativeListeners::run(const Pending& emit) {
  // Copies only (id, handler pointer) pairs, so a remove during a call erases the entry but not
  // the function being called, and a handler added during a call is not reached by this emit.
  std::vector<std::pair<EventId, std::shared_ptr<const Handler>>> reached;
  {
    const support::MutexLock lock(table_mutex_);
    const auto it = table_.find(emit.event);
    if (it == table_.end()) return;
    for (const Entry& entry : it->second) {
      if (reaches(emit.recipients, entry.target)) reached.emplace_back(entry.id, entry.handler);
    }
  }
  // Runs with no lock held, in table order; an emit made here is only queued and runs after this
  // loop returns to the drain.
  for (const auto& [id, handler] : reached) (*handler)(id, emit.payload_json);
}

}  // namespace orvel::event_bus
