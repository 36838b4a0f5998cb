/*
 * Serves the bridge scheme by turning each POST into a command call and its answer into the
 * request's response. The request is read in a fixed order: command name from the URI path, media
 * type, invoke key, origin, callback and error ids, then the body as raw bytes or JSON. The call
 * then goes through an AcceptancePath, which compares the invoke key in constant time and either
 * runs the command or reports the key and drops the responder. Calls carrying the process's key
 * have their responder tracked in BridgeCalls, so a later message resend can be answered from the
 * kept result. Every response passes through with_cors.
 */
#include "bridge/ipc_scheme.h"

#include <algorithm>

#include "ipc/decimal_id.h"
#include "platform/process.h"
#include "support/ascii.h"
#include "support/strict_json.h"
#include "support/url.h"
#include "support/utf8.h"

namespace orvel::bridge {
namespace {

using platform::SchemeRequest;
using platform::SchemeResponse;

// This is the media type assumed when Content-Type is missing or is not visible ASCII.
constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

// Only space and tab are stripped, so any other whitespace stays in the text and makes the later
// token checks fail.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct MediaType {
  std::string essence;     // "type/subtype", lower case
  std::string parameters;  // as written after the first ';', trimmed; empty when none
  // Used only in the "not implemented" failure text; for example essence "text/plain" with
  // parameters "a=b" gives "text/plain; a=b".
  [[nodiscard]] std::string text() const {
    return parameters.empty() ? essence : essence + "; " + parameters;
  }
};

// type "/" subtype *( ";" name "=" ( token / quoted-string ) )
std::optional<MediaType> parse_media_type(std::string_view text) {
  // For example, " Application/JSON ; charset=utf-8" gives essence "application/json" and
  // parameters "charset=utf-8". A non-empty parameter list makes read_command_request reject the
  // body type.
  text = trim(text);
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view type = text.substr(0, slash);
  std::string_view rest = text.substr(slash + 1);
  const auto semicolon = rest.find(';');
  // When there is no ';', substr(0, npos) takes the whole rest as the subtype.
  const std::string_view subtype = trim(rest.substr(0, semicolon));
  if (!support::is_http_token(type) || !support::is_http_token(subtype)) return std::nullopt;
  MediaType media{support::to_ascii_lower(type) + "/" + support::to_ascii_lower(subtype), {}};
  if (semicolon == std::string_view::npos) return media;
  // "application/json;" leaves the parameters empty, so it still counts as a plain JSON type.
  std::string_view parameters = trim(rest.substr(semicolon + 1));
  std::string_view scan = parameters;
  // Each ';'-separated piece needs a token name, an '=' and a value. A trailing ';' ends the loop,
  // but an empty piece in the middle, as in "a=b;;c=d", has no '=' and fails.
  while (!scan.empty()) {
    const auto next = scan.find(';');
    const std::string_view parameter = trim(scan.substr(0, next));
    const auto equals = parameter.find('=');
    if (equals == std::string_view::npos || !support::is_http_token(parameter.substr(0, equals)))
      return std::nullopt;
    const std::string_view value = parameter.substr(equals + 1);
    // A quoted value only has to start and end with '"'; its inside is not checked.
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (!quoted && !support::is_http_token(value)) return std::nullopt;
    if (next == std::string_view::npos) break;
    scan = scan.substr(next + 1);
  }
  media.parameters = std::string(parameters);
  return media;
}

// The path of the request URI, without its first character, percent-decoded, as UTF-8.
std::string command_name(std::string_view uri) {
  std::string_view path = "/";
  if (const auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
    const std::string_view after = uri.substr(scheme_end + 3);
    if (const auto slash = after.find('/'); slash != std::string_view::npos) {
      path = after.substr(slash);
      path = path.substr(0, path.find_first_of("?#"));
    }
  }
  if (path.empty()) path = "/";
  // Percent-decoding can produce bytes that are not UTF-8, so the result is made valid UTF-8
  // before it becomes a command name.
  return support::to_valid_utf8(support::percent_decode(path.substr(1)));
}

// Uses the first value only. The checks run as presence, then visible ASCII, then a decimal id,
// and each failure names the header through `what`.
support::Result<std::uint32_t> identifier_header(const ipc::Headers& headers,
                                                 std::string_view header, std::string_view what) {
  const std::string* value = headers.first(header);
  if (!value) return support::make_error("missing " + std::string(header) + " header");
  if (!support::is_visible_ascii(*value))
    return support::make_error(std::string(what) + " header value must be a string");
  const auto number = ipc::parse_decimal_id(*value);
  if (!number)
    return support::make_error(std::string(what) + " header value must be a numeric string");
  return *number;
}

// Used for the 405 and 500 answers, which still carry the CORS headers so the page can read them.
SchemeResponse text_response(int status, std::string_view text) {
  return with_cors(SchemeResponse{.status = status,
                                  .headers = {{"Content-Type", "text/plain"}},
                                  .body = {text.begin(), text.end()}});
}

// The first value of a header as the engine delivered it; empty when it is missing.
std::string first_header(const std::vector<std::pair<std::string, std::string>>& headers,
                         std::string_view name) {
  // Reads the engine's raw header pairs, because the Origin is needed to find the caller before
  // the request is moved into read_command_request.
  for (const auto& [header, value] : headers) {
    if (support::equal_ignoring_ascii_case(header, name)) return value;
  }
  return {};
}

// A JSON text as the answer's body: a success, or a failure's value.
SchemeResponse json_response(std::string_view text, bool ok) {
  // A failure still has status 200; only "Wevra-Response" tells the page whether the body is a
  // value or an error.
  return with_cors(SchemeResponse{
      .status = 200,
      .headers = {{"Content-Type", std::string(kJson)}, {"Wevra-Response", ok ? "ok" : "error"}},
      .body = {text.begin(), text.end()}});
}

// A length mismatch returns at once. For equal lengths every byte pair is XORed and ORed in; for
// example "abc" against "abd" leaves difference 0x07 and gives false.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // No early exit: the time taken does not tell where a guess went wrong.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

support::Result<ipc::CommandRequest> read_command_request(SchemeRequest request,
                                                          OriginCache* origins) {
  // A missing or malformed path gives an empty command rather than a failure.
  std::string command = command_name(request.uri);
  ipc::Headers headers(std::move(request.headers));

  MediaType media{std::string(kOctetStream), {}};
  // A Content-Type that is not visible ASCII is treated as absent, not as a failure.
  if (const std::string* type = headers.first("Content-Type");
      type && support::is_visible_ascii(*type)) {
    auto parsed = parse_media_type(*type);
    if (!parsed) return support::make_error("unknown content type");
    media = std::move(*parsed);
  }

  // Only presence and visible ASCII are checked here; whether the key is right is left to
  // AcceptancePath.
  const std::string* key = headers.first("Wevra-Invoke-Key");
  if (!key) return support::make_error("missing Wevra-Invoke-Key header");
  if (!support::is_visible_ascii(*key))
    return support::make_error("Wevra invoke key header value must be a string");

  const std::string* origin = headers.first("Origin");
  if (!origin) return support::make_error("missing Origin header");
  if (!support::is_visible_ascii(*origin))
    return support::make_error("Origin header value must be a string");
  // With a cache, repeated Origin texts skip the URL parser.
  auto origin_url = origins ? origins->parse(*origin) : support::Url::parse(*origin);
  if (!origin_url) return support::make_error("Origin header is not a valid URL");

  auto callback = identifier_header(headers, "Wevra-Callback", "Wevra callback");
  if (!callback) return std::move(callback).error();
  auto error = identifier_header(headers, "Wevra-Error", "Wevra error");
  if (!error) return std::move(error).error();

  ipc::Payload body;
  const bool plain = media.parameters.empty();
  // Only parameter-less octet-stream and JSON are served. Octet-stream bytes are moved in
  // unchanged.
  if (plain && media.essence == kOctetStream) {
    body = std::move(request.body);
  } else if (plain && media.essence == kJson) {
    if (request.body.empty()) {
      // An empty JSON body stands for an empty object, not for a parse failure.
      body = nlohmann::json::object();
    } else {
      const std::string_view text(reinterpret_cast<const char*>(request.body.data()),
                                  request.body.size());
      auto parsed = support::parse_json(text);  // nests at most kJsonBodyDepthLimit deep
      // A syntax or nesting fault is returned as the failure text, which becomes a 500 answer.
      if (!parsed) return std::move(parsed).error();
      body = std::move(parsed).value();
    }
  } else {
    return support::make_error("content type " + media.text() + " is not implemented");
  }

  return ipc::CommandRequest{.command = std::move(command),
                             .callback = callback.value(),
                             .error = error.value(),
                             .origin = std::move(origin_url).value(),
                             .body = std::move(body),
                             .headers = std::move(headers),
                             .invoke_key = std::string(*key)};
}

SchemeResponse answer_response(ipc::CommandAnswer answer) {
  // Raw bytes are moved into the body. The JSON text is sent as it is, and a failure's value is
  // serialized and marked "error".
  if (auto* bytes = std::get_if<ipc::BytesAnswer>(&answer)) {
    SchemeResponse response;
    response.headers = {{"Content-Type", std::string(kOctetStream)}, {"Wevra-Response", "ok"}};
    response.body = std::move(bytes->bytes);
    return with_cors(std::move(response));
  }
  if (const auto* json = std::get_if<ipc::JsonAnswer>(&answer))
    return json_response(json->text, true);
  return json_response(std::get<ipc::FailureAnswer>(answer).value.dump(), false);
}

SchemeResponse answer_response(const KeptAnswer& answer) {
  if (const auto* bytes = std::get_if<SharedBytes>(&answer)) {
    SchemeResponse response;
    response.headers = {{"Content-Type", std::string(kOctetStream)}, {"Wevra-Response", "ok"}};
    // The record keeps the bytes for further resends, so the response shares them instead of
    // taking them.
    response.shared_body = bytes->bytes;
    return with_cors(std::move(response));
  }
  if (const auto* json = std::get_if<ipc::JsonAnswer>(&answer))
    return json_response(json->text, true);
  return json_response(std::get<ipc::FailureAnswer>(answer).value.dump(), false);
}

SchemeResponse with_cors(SchemeResponse response) {
  // Any CORS headers already set are removed case-insensitively first, so each appears exactly
  // once in the response.
  std::erase_if(response.headers, [](const auto& header) {
    return support::equal_ignoring_ascii_case(header.first, "access-control-allow-origin") ||
           support::equal_ignoring_ascii_case(header.first, "access-control-expose-headers");
  });
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  // Without this the page's script could not read "Wevra-Response" on a cross-origin response.
  response.headers.emplace_back("Access-Control-Expose-Headers", "Wevra-Response");
  return response;
}

// `wrong_keys` is held by reference, so it must outlive this object.
AcceptancePath::AcceptancePath(std::string invoke_key, ExecuteCommand execute,
                               WrongKeyReport& wrong_keys)
    : invoke_key_(std::move(invoke_key)), execute_(std::move(execute)), wrong_keys_(wrong_keys) {}

bool AcceptancePath::key_matches(std::string_view key) const {
  return same_key(key, invoke_key_);
}

void AcceptancePath::accept(std::shared_ptr<ipc::Caller> caller, ipc::CommandRequest request,
                            ipc::Responder responder) const {
  // The report holds what arrived and where from; an opaque or missing origin is written as
  // "null".
  if (!key_matches(request.invoke_key)) {
    // The process's key is a secret: the report names only what arrived, and counts a burst.
    wrong_keys_.report({.received = request.invoke_key,
                        .command = request.command,
                        .origin = request.origin ? requesting_origin(*request.origin) : "null"});
    return;  // the responder is dropped unanswered
  }
  execute_(std::move(caller), std::move(request), std::move(responder));
}

IpcSchemeHandler::IpcSchemeHandler(const AcceptancePath& acceptance, FindCaller find_caller,
                                   BridgeCalls& bridge_calls)
    : acceptance_(acceptance), find_caller_(std::move(find_caller)), bridge_calls_(bridge_calls) {}

void IpcSchemeHandler::operator()(std::string_view webview_label, SchemeRequest request,
                                  platform::SchemeResponder responder) const {
  // The preflight is answered before the caller lookup or any header check, since a preflight
  // carries no invoke key.
  if (request.method == "OPTIONS") {
    SchemeResponse preflight;
    preflight.headers = {{"Access-Control-Allow-Headers", "*"}};
    responder(with_cors(std::move(preflight)));
    return;
  }
  if (request.method != "POST") {
    responder(text_response(405, "only POST and OPTIONS are allowed"));
    return;
  }
  // An unknown web view fails before the request is read, so no header failure is reported for it.
  auto calling = find_caller_(webview_label, first_header(request.headers, "Origin"));
  if (!calling.caller) {
    responder(text_response(500, "failed to acquire webview reference"));
    return;
  }
  auto call = read_command_request(std::move(request), origins_.get());
  if (!call) {
    responder(text_response(500, call.error().message));
    return;
  }
  // The document is set from the lookup, not from anything in the request.
  call.value().document = calling.document;
  // Only calls of the process's key are recorded: a request without it never answers, and must
  // not push real calls out of the record.
  ipc::Responder answer =
      acceptance_.key_matches(call.value().invoke_key)
          ? bridge_calls_.track({std::string(webview_label), calling.document,
                                 call.value().callback, call.value().error},
                                [responder = std::move(responder)](const KeptAnswer& kept) mutable {
                                  // Tracked answers are kept, so this responder serves a shared
                                  // KeptAnswer.
                                  responder(answer_response(kept));
                                })
          : ipc::Responder([responder = std::move(responder)](ipc::CommandAnswer outcome) mutable {
              // A wrong-key call is not recorded; accept drops this responder unanswered.
              responder(answer_response(std::move(outcome)));
            });
  // accept checks the key again, so the choice above only decides whether the call is recorded.
  acceptance_.accept(std::move(calling.caller), std::move(call).value(), std::move(answer));
}

}  // namespace orvel::bridge
