// Channel values against a reference reading of their rule: "__CHANNEL__:", an optional '+', and
// decimal digits whose value fits 32 bits (leading zeros allowed). Anything else fails with the
// one documented text. An id written out reads back as itself, and the argument reader answers
// what the value reader answers.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "channels/channel_argument.h"
#include "channels/channel_data_queue.h"
#include "fuzz_support.h"
#include "ipc/webview_scripts.h"
#include "support/utf8.h"

namespace {

using orvel::channels::kChannelPrefix;
using orvel::fuzz::check;

std::optional<std::uint32_t> reference_id(std::string_view text) {
  if (!text.starts_with(kChannelPrefix)) return std::nullopt;
  return orvel::fuzz::reference_decimal_id(text.substr(kChannelPrefix.size()));
}

// Takes the channels' scripts (the end notice) and runs none.
class NoPage final : public orvel::ipc::WebviewScripts {
 public:
  orvel::support::Status evaluate(const orvel::ipc::Document&, std::string) override {
    return orvel::support::Unit{};
  }
};

// What a command that reads a channel argument is offered.
const orvel::ipc::Services& channel_services() {
  static NoPage page;
  static std::atomic<std::uint32_t> ids{0};
  static const orvel::ipc::Documents documents;
  static orvel::channels::ChannelDataQueue queue{documents, ids};
  static const orvel::ipc::Services services = [] {
    orvel::ipc::Services out;
    out.provide<orvel::ipc::WebviewScripts>(&page);
    out.provide<orvel::channels::ChannelDataQueue>(&queue);
    out.provide<const orvel::ipc::Documents>(&documents);
    return out;
  }();
  return services;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orvel::fuzz::text_of(data, size);
  const auto parsed = orvel::channels::parse_channel_value(text);
  const auto expected = reference_id(text);
  check(parsed.ok() == expected.has_value(), "accepted exactly by the rule", text);
  if (parsed) {
    check(parsed.value() == *expected, "the id is the digits' value", text);
    const std::string written = std::string(kChannelPrefix) + std::to_string(parsed.value());
    const auto again = orvel::channels::parse_channel_value(written);
    check(again.ok() && again.value() == parsed.value(), "a written id reads back", written);
  } else {
    check(parsed.error().message == "invalid channel value `" + std::string(text) +
                                        "`, expected a string in the `__CHANNEL__:ID` format",
          "the refusal names the value", parsed.error().message);
  }

  // Through the argument reader, as a command reads it from its JSON arguments.
  if (!orvel::support::is_valid_utf8(text)) return 0;
  orvel::ipc::CommandContext call(
      "listen", "event", nlohmann::json{{"onEvent", std::string(text)}}, {},
      std::make_shared<orvel::ipc::Caller>(orvel::ipc::Caller{.webview_label = "main"}),
      channel_services(), orvel::ipc::Responder());
  try {
    const orvel::channels::Channel channel =
        orvel::channels::read_channel_argument(call, "onEvent");
    check(parsed.ok() && channel.id() == parsed.value(), "the argument reader agrees", text);
  } catch (const orvel::ipc::CommandFailure& failure) {
    check(!parsed.ok() && failure.message() == parsed.error().message,
          "the argument reader fails as the value reader", failure.message());
  }
  return 0;
}
