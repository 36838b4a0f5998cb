#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "channels/channel_message.h"
#include "ipc/documents.h"
#include "support/mutex.h"

namespace orvel::channels {

// The data ids of every channel of the process, of both kinds: 0 first, each queued message the
// next, 0 again after 4294967295.
[[nodiscard]] std::atomic<std::uint32_t>& process_data_ids();

// Channel messages too large for a script, waiting for the page to fetch them. One per
// application. Each entry belongs to the document its channel was made for: only that document
// takes it, and it goes when the document ends. Any thread may add or take; the lock is held for
// one insertion or one removal only.
class ChannelDataQueue {
 public:
  static constexpr std::string_view kServiceName = "channel-data queue";
  explicit ChannelDataQueue(const ipc::Documents& documents,
                            std::atomic<std::uint32_t>& ids = process_data_ids())
      : documents_(documents), ids_(ids) {}
  ChannelDataQueue(const ChannelDataQueue&) = delete;
  ChannelDataQueue& operator=(const ChannelDataQueue&) = delete;

  // Keeps `message` for `owner` under the next data id and gives that id; nothing when the owner
  // has already ended (nothing could fetch it). A message still waiting under the same id (the
  // ids have wrapped) is discarded.
  [[nodiscard]] std::optional<std::uint32_t> add(const ipc::Document& owner,
                                                 ChannelMessage message);
  // Takes the message waiting under `id` out of the queue when it belongs to `caller`. Another
  // caller learns nothing: it gets what an unknown id gets, and the entry stays.
  [[nodiscard]] std::optional<ChannelMessage> take(std::uint32_t id, const ipc::Document& caller);
  // The web view's document has ended (replaced or closed): its entries go.
  void drop(std::string_view webview_label);

  [[nodiscard]] std::size_t size() const;

 private:
  struct Entry {
    ipc::Document owner;
    ChannelMessage message;
  };

  const ipc::Documents& documents_;
  std::atomic<std::uint32_t>& ids_;
  mutable support::Mutex mutex_;
  std::unordered_map<std::uint32_t, Entry> waiting_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::channels
