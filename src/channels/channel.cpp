#include "channels/channel.h"

#include <atomic>
#include <optional>

#include "channels/channel_scripts.h"
#include "ipc/command.h"

namespace orvel::channels {
namespace {

constexpr std::string_view kReleased = "the channel was released";

}  // namespace

struct Channel::Record {
  Record(const ChannelServices& services, ipc::Document document, std::uint32_t callback,
         bool numbered)
      : services(services), document(std::move(document)), callback(callback), numbered(numbered) {}
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  // The end notice goes out here, on the thread of the last release, after every send. The script
  // queue drops it when the document has ended.
  ~Record() {
    if (!numbered) return;
    try {
      (void)services.scripts.evaluate(document,
                                      callback_script(callback, end_argument(sends.load())));
    } catch (...) {
      // Nothing can reach the page any more.
    }
  }

  const ChannelServices services;
  const ipc::Document document;
  const std::uint32_t callback;
  const bool numbered;  // a page channel
  std::atomic<std::uint64_t> sends{0};
};

ChannelServices channel_services(const ipc::Services& services) {
  return {services.get<ipc::WebviewScripts>(), services.get<ChannelDataQueue>(),
          services.get<const ipc::Documents>()};
}

support::Status Channel::send(ChannelMessage message) const {
  if (!record_) return support::make_error(std::string(kReleased));
  Record& record = *record_;
  // A document that has ended lets its channels go, whoever still holds them.
  if (!record.services.documents.is_current(record.document))
    return support::make_error(std::string(kReleased));
  // The index is taken first, so that a send that fails later has still used it up.
  std::optional<std::uint64_t> index;
  if (record.numbered) index = record.sends.fetch_add(1);
  std::string script;
  if (travels_inline(message)) {
    script = callback_script(record.callback, inline_argument(message, index));
  } else {
    const auto data_id = record.services.queue.add(record.document, std::move(message));
    if (!data_id) return support::make_error(std::string(kReleased));  // it ended meanwhile
    script = fetch_script(*data_id, record.callback, index);
  }
  return record.services.scripts.evaluate(record.document, std::move(script));
}

std::uint32_t Channel::id() const {
  return record_ ? record_->callback : 0;
}

Channel open_page_channel(const ChannelServices& services, std::uint32_t channel_id,
                          ipc::Document document) {
  return Channel(
      std::make_shared<Channel::Record>(services, std::move(document), channel_id, true));
}

Channel open_callback_channel(const ChannelServices& services, ipc::Document document,
                              std::uint32_t callback) {
  return Channel(std::make_shared<Channel::Record>(services, std::move(document), callback, false));
}

}  // namespace orvel::channels
