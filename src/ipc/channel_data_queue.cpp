/*
 * Keeps large channel messages in a mutex-guarded map under ids from a shared atomic counter until
 * the page takes them by id.
 */
#include "ipc/channel_data_queue.h"

namespace orvel::ipc {

std::atomic<std::uint32_t>& process_data_ids() {
  static std::atomic<std::uint32_t> ids{0};
  return ids;
}

std::uint32_t ChannelDataQueue::add(ChannelMessage message) {
  const std::uint32_t id = ids_.fetch_add(1, std::memory_order_relaxed);
  std::optional<ChannelMessage> replaced;  // freed after the lock is let go
  {
    std::lock_guard lock(mutex_);
    auto [entry, added] = waiting_.try_emplace(id, std::move(message));
    // When wrapped ids meet a message still waiting, the old one is moved out so that it is
    // destroyed after the lock is let go.
    if (!added) {
      replaced = std::move(entry->second);
      entry->second = std::move(message);
    }
  }
  return id;
}

std::optional<ChannelMessage> ChannelDataQueue::take(std::uint32_t id) {
  std::unordered_map<std::uint32_t, ChannelMessage>::node_type node;
  {
    std::lock_guard lock(mutex_);
    node = waiting_.extract(id);
  }
  if (!node) return std::nullopt;
  return std::move(node.mapped());
}

}  // namespace orvel::ipc
