#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "channels/channel_data_queue.h"
#include "channels/channel_message.h"
#include "ipc/documents.h"
#include "ipc/webview_scripts.h"
#include "support/result.h"

namespace orvel::ipc {
class Services;
}  // namespace orvel::ipc

namespace orvel::channels {

// Where channels deliver: the hand-over of scripts to web views, the application's channel-data
// queue, and which document each web view shows. All outlive every channel opened on them.
struct ChannelServices {
  ipc::WebviewScripts& scripts;
  ChannelDataQueue& queue;
  const ipc::Documents& documents;
};

// The application's channel services, as it offers them to commands.
[[nodiscard]] ChannelServices channel_services(const ipc::Services& services);

// A stream of messages from native code to one callback of one document of a web view. Copies are
// holders of one shared channel; the last holder to let go (destruction or `release`) ends it. Any
// thread may send, copy or release. Once its document has ended, the channel sends nothing more.
class Channel {
 public:
  Channel() = default;  // holds no channel

  // Hands the message's script to the web view (at once on the main thread, otherwise posted in
  // order) and never waits for the page. Messages at or over the inline limits wait in the
  // channel-data queue for the page's fetch. Fails as a released channel does ("the channel was
  // released") once its document has ended; fails when the event loop no longer takes work, and a
  // page channel's send has then still used up its index, and a queued message stays queued.
  [[nodiscard]] support::Status send(ChannelMessage message) const;
  // Lets go of this holder's share; the last one sends a page channel's end notice.
  void release() { record_.reset(); }

  [[nodiscard]] explicit operator bool() const { return record_ != nullptr; }
  [[nodiscard]] std::uint32_t id() const;  // the page's callback id

 private:
  struct Record;
  friend Channel open_page_channel(const ChannelServices&, std::uint32_t, ipc::Document);
  friend Channel open_callback_channel(const ChannelServices&, ipc::Document, std::uint32_t);
  explicit Channel(std::shared_ptr<Record> record) : record_(std::move(record)) {}

  std::shared_ptr<Record> record_;
};

// A page channel: messages numbered from 0 ("{ message, index }"), and when its last holder lets
// go, one end notice "{ end: true, index: <sends> }" that counts every send, failed ones too.
[[nodiscard]] Channel open_page_channel(const ChannelServices& services, std::uint32_t channel_id,
                                        ipc::Document document);

// A callback channel: bare values, no numbers, no end notice.
[[nodiscard]] Channel open_callback_channel(const ChannelServices& services, ipc::Document document,
                                            std::uint32_t callback);

}  // namespace orvel::channels
