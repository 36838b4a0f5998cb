// Channel messages and the channel-data fetch. The first byte chooses: bit 0 raw bytes (else the
// rest is JSON and the message is its value), bit 1 a callback channel (else a page channel),
// bit 2 a fetch with the rest's first line as the id header before the page's own fetch (the
// message is then what follows that line), bit 3 data ids that start at 4294967295 (so that they
// wrap). Properties:
// - JSON under 8,192 bytes of text and bytes under 1,024 travel inside the script, which carries
//   them as they are and queues nothing; larger ones wait for a fetch, which the script asks for
//   by its id and which answers JSON as the same JSON text and bytes as the same raw bytes, once.
// - A header is read by a reference reading of the id rule (an optional '+', then decimal digits
//   up to 4294967295): anything else answers "missing channel id header"; an id with nothing
//   queued, "data not found".
// - A page channel numbers the message 0 and ends with "{ end: true, index: 1 }".

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "channels/channel.h"
#include "channels/channel_data_queue.h"
#include "channels/channel_scripts.h"
#include "command_call.h"
#include "fakes/fake_webview_scripts.h"
#include "sets/channel/channel_set.h"

namespace {

using orvel::fuzz::check;
namespace channels = orvel::channels;
namespace ipc = orvel::ipc;

constexpr std::uint32_t kCallback = 7;

// The data id a fetch script asks for.
std::optional<std::uint32_t> fetched_id(const std::string& script) {
  if (!script.starts_with("window.__WEVRA_INTERNALS__.invoke('")) return std::nullopt;
  const std::string marker = "'" + std::string(channels::kChannelIdHeader) + "': '";
  const std::size_t at = script.find(marker);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t begin = at + marker.size();
  return orvel::fuzz::reference_decimal_id(script.substr(begin, script.find('\'', begin) - begin));
}

class Fetcher {
 public:
  explicit Fetcher(channels::ChannelDataQueue& queue) {
    services_.provide<channels::ChannelDataQueue>(&queue);
  }

  ipc::CommandAnswer fetch(std::optional<std::string> header) {
    ipc::Headers headers;
    if (header) headers.add(std::string(channels::kChannelIdHeader), std::move(*header));
    return orvel::fuzz::call_command(
        set_, "fetch", nlohmann::json(nullptr), services_,
        std::make_shared<ipc::Caller>(ipc::Caller{.webview_label = "main"}), std::move(headers));
  }

 private:
  ipc::Services services_;
  const ipc::ServiceSet set_ = orvel::sets::channel::channel_set();
};

bool is_failure(const ipc::CommandAnswer& answer, std::string_view text) {
  return orvel::fuzz::failure_of(answer) == std::string(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool raw = (data[0] & 1) != 0;
  const bool page = (data[0] & 2) == 0;
  const bool early_fetch = (data[0] & 4) != 0;
  std::string_view rest = orvel::fuzz::text_of(data + 1, size - 1);
  std::optional<std::string> header;
  if (early_fetch) {
    const std::size_t newline = rest.find('\n');
    if (newline == std::string_view::npos) return 0;
    header = std::string(rest.substr(0, newline));
    rest.remove_prefix(newline + 1);
  }
  channels::ChannelMessage message = ipc::Bytes(rest.begin(), rest.end());
  if (!raw) {
    const auto value = orvel::fuzz::json_of(rest);
    if (!value) return 0;
    message = channels::json_message(*value);
  }
  const channels::ChannelMessage sent = message;

  orvel::fakes::FakeWebviewScripts scripts;
  std::atomic<std::uint32_t> ids{(data[0] & 8) != 0 ? UINT32_MAX : 0u};
  const std::uint32_t next_id = ids.load();
  const ipc::Documents documents;
  channels::ChannelDataQueue queue(documents, ids);
  Fetcher fetcher(queue);
  {
    const channels::ChannelServices services{scripts, queue, documents};
    const ipc::Document main{"main", 0};
    const channels::Channel channel =
        page ? channels::open_page_channel(services, kCallback, main)
             : channels::open_callback_channel(services, main, kCallback);
    check(channel.send(std::move(message)).ok(), "a send goes out");
  }
  const auto handed = scripts.handed();
  check(handed.size() == (page ? 2u : 1u), "one script for the message, and a page channel's end");
  check(handed.front().first == "main", "the script goes to the channel's web view");
  const std::string& script = handed.front().second;
  if (page) {
    check(handed.back().second == channels::callback_script(kCallback, channels::end_argument(1)),
          "a page channel ends after its one message", handed.back().second);
  }

  const auto* json = std::get_if<channels::JsonText>(&sent);
  const std::size_t length = json ? json->text.size() : std::get<ipc::Bytes>(sent).size();
  const bool inline_expected = length < (json ? 8192u : 1024u);
  const auto data_id = fetched_id(script);
  check(data_id.has_value() != inline_expected, "large messages wait for a fetch, small do not",
        script.substr(0, 200));

  if (header) {
    const auto early = fetcher.fetch(*header);
    const auto id = orvel::fuzz::reference_decimal_id(*header);
    if (!id) {
      check(is_failure(early, "missing channel id header"), "a header off the rule is missing",
            *header);
    } else if (!data_id || *id != *data_id) {
      check(is_failure(early, "data not found"), "an id with nothing queued finds nothing",
            *header);
    } else {
      return 0;  // it took the message: the page's fetch would find nothing
    }
  }
  if (inline_expected) {
    const std::string carried =
        json ? json->text : channels::byte_array_text(std::get<ipc::Bytes>(sent));
    check(script.find(carried) != std::string::npos, "a small message travels as it is");
    check(is_failure(fetcher.fetch(std::to_string(next_id)), "data not found"),
          "a small message is not queued");
    return 0;
  }
  check(*data_id == next_id, "the message waits under the next data id");
  const auto answer = fetcher.fetch(std::to_string(*data_id));
  if (json) {
    const auto* text = std::get_if<ipc::JsonAnswer>(&answer);
    check(text && text->text == json->text, "a fetch answers JSON as the same JSON text");
  } else {
    const auto* bytes = std::get_if<ipc::BytesAnswer>(&answer);
    check(bytes && bytes->bytes == std::get<ipc::Bytes>(sent), "a fetch answers bytes as bytes");
  }
  check(is_failure(fetcher.fetch(std::to_string(*data_id)), "data not found"),
        "a message is fetched once");
  return 0;
}
