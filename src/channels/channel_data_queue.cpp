/*
 * Holds oversized channel messages under process-wide data ids until their owning document fetches
 * them, with one mutex guarding the map from id to entry. add files a message only while its owner
 * is current, take hands it back only to that owner, and drop clears a web view's entries when its
 * document ends.
 */
#include "channels/channel_data_queue.h"

#include <vector>

namespace orvel::channels {

std::atomic<std::uint32_t>& process_data_ids() {
  static std::atomic<std::uint32_t> ids{0};
  return ids;
}

std::optional<std::uint32_t> ChannelDataQueue::add(const ipc::Document& owner,
                                                   ChannelMessage message) {
  std::optional<Entry> replaced;  // freed after the lock is let go
  const support::MutexLock lock(mutex_);
  // Under the lock: a document that ends after this check has its entries dropped after it.
  if (!documents_.is_current(owner)) return std::nullopt;
  // Relaxed order is enough because the counter only hands out successive values while the map is
  // guarded by the lock; after 4294967295 it wraps to 0.
  const std::uint32_t id = ids_.fetch_add(1, std::memory_order_relaxed);
  if (const auto waiting = waiting_.find(id); waiting != waiting_.end()) {
    replaced = std::move(waiting->second);
    waiting->second = Entry{owner, std::move(message)};
  } else {
    waiting_.emplace(id, Entry{owner, std::move(message)});
  }
  return id;
}

std::optional<ChannelMessage> ChannelDataQueue::take(std::uint32_t id,
                                                     const ipc::Document& caller) {
  std::unordered_map<std::uint32_t, Entry>::node_type node;
  {
    const support::MutexLock lock(mutex_);
    const auto found = waiting_.find(id);
    if (found == waiting_.end() || !(found->second.owner == caller)) return std::nullopt;
    // Extracting the node lets the message be moved out after the lock is released.
    node = waiting_.extract(found);
  }
  return std::move(node.mapped().message);
}

void ChannelDataQueue::drop(std::string_view webview_label) {
  std::vector<Entry> dropped;  // freed after the lock is let go
  const support::MutexLock lock(mutex_);
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->second.owner.webview_label == webview_label) {
      dropped.push_back(std::move(it->second));
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t ChannelDataQueue::size() const {
  const support::MutexLock lock(mutex_);
  return waiting_.size();
}

}  // namespace orvel::channels
