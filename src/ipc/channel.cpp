#include "ipc/channel.h"

#include <atomic>
#include <optional>

#include "ipc/channel_scripts.h"
#include "ipc/command.h"

namespace orvel::ipc {

struct Channel::Record {
  Record(const ChannelServices& services, std::string_view label, std::uint32_t callback,
         bool numbered)
      : scripts(services.scripts),
        queue(services.queue),
        webview_label(label),
        callback(callback),
        numbered(numbered) {}
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  // The end notice goes out here, on the thread of the last release, after every send.
  ~Record() {
    if (!numbered) return;
    try {
      (void)scripts.evaluate(webview_label, callback_script(callback, end_argument(sends.load())));
    } catch (...) {
      // Nothing can reach the page any more.
    }
  }

  WebviewScripts& scripts;
  ChannelDataQueue& queue;
  const std::string webview_label;
  const std::uint32_t callback;
  const bool numbered;  // a page channel
  std::atomic<std::uint64_t> sends{0};
};

ChannelServices channel_services(const Services& services) {
  return {services.get<WebviewScripts>(), services.get<ChannelDataQueue>()};
}

support::Status Channel::send(ChannelMessage message) const {
  if (!record_) return support::make_error("the channel was released");
  Record& record = *record_;
  // The index is taken first, so that a send that fails later has still used it up.
  std::optional<std::uint64_t> index;
  if (record.numbered) index = record.sends.fetch_add(1);
  std::string script;
  if (travels_inline(message)) {
    script = callback_script(record.callback, inline_argument(message, index));
  } else {
    const std::uint32_t data_id = record.queue.add(std::move(message));
    script = fetch_script(data_id, record.callback, index);
  }
  return record.scripts.evaluate(record.webview_label, std::move(script));
}

std::uint32_t Channel::id() const {
  return record_ ? record_->callback : 0;
}

Channel open_page_channel(const ChannelServices& services, std::uint32_t channel_id,
                          std::string_view webview_label) {
  return Channel(std::make_shared<Channel::Record>(services, webview_label, channel_id, true));
}

Channel open_callback_channel(const ChannelServices& services, std::string_view webview_label,
                              std::uint32_t callback) {
  return Channel(std::make_shared<Channel::Record>(services, webview_label, callback, false));
}

}  // namespace orvel::ipc
