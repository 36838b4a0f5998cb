// The bridge request reader. The input is a request: its URI on the first line, then header lines
// "Name: value" up to an empty line, then the body. A refused request has a UTF-8 reason; an
// accepted one has a UTF-8 command, a visible-ASCII invoke key, an origin that parses again, and
// the body as sent (bytes) or as the JSON value it holds. Every answer, and the refusal's text,
// makes a response whose body reads back.

#include <variant>

#include "bridge/ipc_scheme.h"
#include "fuzz_support.h"
#include "support/ascii.h"
#include "support/strict_json.h"
#include "support/utf8.h"

namespace {

using orvel::fuzz::check;
namespace platform = orvel::platform;
namespace support = orvel::support;

platform::SchemeRequest request_of(std::string_view text) {
  platform::SchemeRequest request{.method = "POST"};
  std::size_t at = text.find('\n');
  request.uri = std::string(text.substr(0, at));
  while (at != std::string_view::npos) {
    const std::size_t begin = at + 1;
    at = text.find('\n', begin);
    const std::string_view line =
        text.substr(begin, at == std::string_view::npos ? at : at - begin);
    if (line.empty()) {
      if (at != std::string_view::npos) {
        const std::string_view body = text.substr(at + 1);
        request.body.assign(body.begin(), body.end());
      }
      break;
    }
    const std::size_t colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return request;
}

std::string body_text(const platform::SchemeResponse& response) {
  return {response.body.begin(), response.body.end()};
}

void check_answer_reads_back(const orvel::ipc::CommandAnswer& answer, const nlohmann::json& value) {
  const platform::SchemeResponse response = orvel::bridge::answer_response(answer);
  check(response.status == 200, "an answer is status 200");
  const auto read = support::read_json(body_text(response));
  check(std::holds_alternative<nlohmann::json>(read) && std::get<nlohmann::json>(read) == value,
        "an answer's body reads back", body_text(response));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orvel::fuzz::text_of(data, size);
  const platform::SchemeRequest request = request_of(text);
  auto read = orvel::bridge::read_command_request(request);
  if (!read) {
    const std::string& reason = read.error().message;
    check(!reason.empty() && support::is_valid_utf8(reason), "a refusal has a UTF-8 reason",
          reason);
    check_answer_reads_back(orvel::ipc::answer_failure(reason), reason);
    return 0;
  }
  const orvel::ipc::CommandRequest& call = read.value();
  check(support::is_valid_utf8(call.command), "the command is UTF-8", call.command);
  check(support::is_visible_ascii(call.invoke_key), "the invoke key is visible ASCII");
  // A bridge request always names its origin; only a message's can be opaque.
  check(call.origin.has_value(), "a bridge request has an origin");
  const auto origin = support::Url::parse(call.origin->href());
  check(origin.ok() && origin->href() == call.origin->href(), "the origin parses again");
  if (const auto* bytes = std::get_if<orvel::ipc::Bytes>(&call.body)) {
    check(*bytes == request.body, "a bytes body is the body as sent");
    return 0;
  }
  const nlohmann::json& value = std::get<nlohmann::json>(call.body);
  if (!request.body.empty()) {
    const auto expected = support::read_json(body_text({.body = request.body}));
    check(std::holds_alternative<nlohmann::json>(expected) &&
              std::get<nlohmann::json>(expected) == value,
          "a JSON body is the value the body holds");
  }
  check_answer_reads_back(orvel::ipc::answer_json(value), value);
  return 0;
}
