/*
 * Maps random 32-bit ids to shared objects tagged with a kind, under one mutex. get and remove
 * refuse an id of another kind, and removed objects are destroyed only after the lock is let go.
 */
#include "ipc/resource_table.h"

#include <array>
#include <cstring>

#include "platform/process.h"
#include "support/panic.h"

namespace orvel::ipc {
namespace {

std::uint32_t random_id() {
  std::array<std::uint8_t, 4> bytes{};
  // A failed draw is not retried; it goes to support::panic.
  if (auto drawn = platform::fill_random(bytes); !drawn) {
    support::panic("failed to draw a resource id: " + drawn.error().message);
  }
  std::uint32_t id = 0;
  std::memcpy(&id, bytes.data(), sizeof id);  // native byte order
  return id;
}

}  // namespace

std::string ResourceTable::invalid_id_message(std::uint32_t id) {
  return "The resource id " + std::to_string(id) + " is invalid.";
}

std::uint32_t ResourceTable::add(std::shared_ptr<void> object, ResourceKind kind) {
  const support::MutexLock lock(mutex_);
  // A new id is drawn until it is not in use, so a live entry is never replaced.
  std::uint32_t id = random_id();
  while (entries_.contains(id)) id = random_id();
  entries_.emplace(id, Entry{std::move(object), kind});
  return id;
}

support::Result<std::shared_ptr<void>> ResourceTable::get_raw(std::uint32_t id,
                                                              ResourceKind kind) const {
  const support::MutexLock lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end() || it->second.kind != kind)
    return support::make_error(invalid_id_message(id));
  return it->second.object;
}

support::Status ResourceTable::close(std::uint32_t id) {
  // Locals are destroyed in reverse order, so this pointer outlives the lock guard. An object
  // whose last owner was the table is therefore destroyed with the mutex already free.
  std::shared_ptr<void> released;  // released after the lock
  const support::MutexLock lock(mutex_);
  const auto it = entries_.find(id);
  // Unlike remove, close ignores the kind.
  if (it == entries_.end()) return support::make_error(invalid_id_message(id));
  released = std::move(it->second.object);
  entries_.erase(it);
  return support::Unit{};
}

bool ResourceTable::remove(std::uint32_t id, ResourceKind kind) {
  std::shared_ptr<void> released;  // released after the lock
  const support::MutexLock lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end() || it->second.kind != kind) return false;
  released = std::move(it->second.object);
  entries_.erase(it);
  return true;
}

void ResourceTable::clear() {
  // Same ordering as in close: the old entries are destroyed after the unlock.
  std::map<std::uint32_t, Entry> released;
  const support::MutexLock lock(mutex_);
  released.swap(entries_);
}

std::size_t ResourceTable::size() const {
  const support::MutexLock lock(mutex_);
  return entries_.size();
}

}  // namespace orvel::ipc
