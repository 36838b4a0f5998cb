#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "ipc/channel_message.h"

namespace orvel::ipc {

// The data ids of every channel of the process, of both kinds: 0 first, each queued message the
// next, 0 again after 4294967295.
[[nodiscard]] std::atomic<std::uint32_t>& process_data_ids();

// Channel messages too large for a script, waiting for the page to fetch them. One per
// application; entries wait until fetched, without expiry or size limit. Any thread may add or
// take; the lock is held for one insertion or one removal only.
class ChannelDataQueue {
 public:
  static constexpr std::string_view kServiceName = "channel-data queue";
  explicit ChannelDataQueue(std::atomic<std::uint32_t>& ids = process_data_ids()) : ids_(ids) {}
  ChannelDataQueue(const ChannelDataQueue&) = delete;
  ChannelDataQueue& operator=(const ChannelDataQueue&) = delete;

  // Keeps `message` under the next data id and gives that id. A message still waiting under the
  // same id (the ids have wrapped) is discarded.
  [[nodiscard]] std::uint32_t add(ChannelMessage message);
  // Takes the message waiting under `id` out of the queue.
  [[nodiscard]] std::optional<ChannelMessage> take(std::uint32_t id);

 private:
  std::atomic<std::uint32_t>& ids_;
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, ChannelMessage> waiting_;
};

}  // namespace orvel::ipc
