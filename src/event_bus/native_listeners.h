#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "event_bus/event_target.h"
#include "event_bus/recipients.h"
#include "event_bus/scripts.h"
#include "support/mutex.h"

namespace orvel::event_bus {

// Listeners that parts of the shell register inside the process. An emit never waits for the
// table: while its handlers run (an emit made from inside a handler, or from another thread at
// the same moment), the emit is queued and carried out by whoever holds it, before they let go.
class NativeListeners {
 public:
  // Called with the id of its registration and the payload's JSON text.
  using Handler = std::function<void(EventId, std::string_view payload_json)>;

  void add(std::string_view event, EventId id, EventTarget target, Handler handler);
  void remove(std::string_view event, EventId id);

  // Calls the handlers of `event` that `recipients` reaches, now or, when the table is in use,
  // once it is free.
  void emit(std::string event, Recipients recipients, std::string payload_json);

 private:
  struct Entry {
    EventId id;
    EventTarget target;
    std::shared_ptr<const Handler> handler;
  };
  struct Pending {
    std::string event;
    Recipients recipients;
    std::string payload_json;
  };

  void run(const Pending& emit);
  [[nodiscard]] bool take_next(Pending& next);

  support::Mutex table_mutex_;  // held only to read or change the table, never while handlers run
  std::map<std::string, std::vector<Entry>, std::less<>> table_ ORVEL_GUARDED_BY(table_mutex_);
  support::Mutex queue_mutex_;
  std::deque<Pending> queue_ ORVEL_GUARDED_BY(queue_mutex_);
  std::atomic<bool> busy_ = false;  // someone is running handlers
};

}  // namespace orvel::event_bus
