#include "bridge/ipc_scheme.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvel::bridge {
namespace {

using platform::SchemeRequest;
using platform::SchemeResponse;

// This key is 20 bytes long; the wrong-key test expects a 20-byte wrong key to be shown as its
// first 16 bytes and its length.
constexpr const char* kKey = "0123456789abcdefghij";

// body_bytes covers the shared body as well: in the raw-answer test the plain body is empty, yet
// this reads 1 MiB.
std::string body_text(const SchemeResponse& response) {
  const auto bytes = response.body_bytes();
  return {bytes.begin(), bytes.end()};
}

// Returns the value of the first header whose name matches exactly, case included, or nullopt when
// there is none.
std::optional<std::string> header(const SchemeResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// A well-formed call; each case changes one thing.
SchemeRequest call(std::string body = "{}") {
  // The URI path is the command percent-encoded; the handler decodes it to "plugin:app|version".
  return SchemeRequest{.method = "POST",
                       .uri = "ipc://localhost/plugin%3Aapp%7Cversion",
                       .headers = {{"Content-Type", "application/json"},
                                   {"Origin", "https://app.orvel.fr"},
                                   {"Wevra-Callback", "1"},
                                   {"Wevra-Error", "2"},
                                   {"Wevra-Invoke-Key", kKey}},
                       .body = {body.begin(), body.end()}};
}

// Removes every header of that name and then appends the new value if one is given, so nullopt
// only removes it.
SchemeRequest with_header(SchemeRequest request, std::string name,
                          std::optional<std::string> value) {
  std::erase_if(request.headers, [&](const auto& h) { return h.first == name; });
  if (value) request.headers.emplace_back(name, *value);
  return request;
}

class IpcSchemeTest : public ::testing::Test {
 protected:
  struct Accepted {
    ipc::CommandRequest request;
  };

  IpcSchemeTest()
      : acceptance_(
            kKey,
            [this](std::shared_ptr<ipc::Caller>, ipc::CommandRequest request,
                   ipc::Responder responder) {
              // The answer is given inside the callback, so serve sees the response before
              // handler_ returns.
              accepted_.push_back(Accepted{std::move(request)});
              responder.respond(next_answer_);
            },
            wrong_keys_),
        handler_(
            acceptance_,
            [](std::string_view label, std::string_view origin) {
              // An unknown label gets a default CallingWebview, which the handler answers with 500
              // "failed to acquire webview reference".
              if (label != "main") return CallingWebview{};
              // The web view shows its seventh document, of the front end's origin.
              return CallingWebview{
                  std::make_shared<ipc::Caller>(ipc::Caller{"main", "main", nullptr, nullptr}),
                  origin == "https://app.orvel.fr" ? 7u : 6u};
            },
            calls_) {}

  // The response, if any; `held` tells whether the handler still holds the responder after it
  // returned (a request left pending).
  std::optional<SchemeResponse> serve(SchemeRequest request, std::string_view label = "main",
                                      bool* held = nullptr) {
    // Stays empty when the handler never calls the respond callback, as for a wrong key.
    std::optional<SchemeResponse> response;
    // The callback holds a copy of alive, so a use count above one after the handler returns means
    // the callback was kept.
    const auto alive = std::make_shared<int>(0);
    handler_(label, std::move(request), [&, alive](SchemeResponse r) { response = std::move(r); });
    if (held) *held = alive.use_count() > 1;
    return response;
  }

  BridgeCalls calls_;
  // Tests replace this before serve to choose the answer form.
  ipc::CommandAnswer next_answer_ = ipc::answer_json("1.0.0");
  // Wrong keys are reported here, each on its own line: the test moves the clock past the burst.
  WrongKeyReport::Clock::time_point now_{};
  std::string wrong_key_lines_;
  // The clock is now_, each line is appended to wrong_key_lines_, and the third callable does
  // nothing here.
  WrongKeyReport wrong_keys_{[this] { return now_; },
                             [this](std::string_view line) { wrong_key_lines_ += line; },
                             [](WrongKeyReport::Clock::time_point) {}};
  AcceptancePath acceptance_;
  IpcSchemeHandler handler_;
  std::vector<Accepted> accepted_;
};

TEST_F(IpcSchemeTest, PreflightOtherMethodsAndUnknownWebviews) {
  const auto preflight =
      serve(SchemeRequest{.method = "OPTIONS", .uri = "ipc://localhost/anything"});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 200);
  EXPECT_TRUE(preflight->body.empty());
  EXPECT_EQ(header(*preflight, "Access-Control-Allow-Headers"), "*");
  EXPECT_EQ(header(*preflight, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(header(*preflight, "Access-Control-Expose-Headers"), "Wevra-Response");

  // Methods other than POST and OPTIONS get 405 with a plain-text reason and no Wevra-Response
  // header.
  const auto get = serve(SchemeRequest{.method = "GET", .uri = "ipc://localhost/x"});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(body_text(*get), "only POST and OPTIONS are allowed");
  EXPECT_EQ(header(*get, "Content-Type"), "text/plain");
  EXPECT_EQ(header(*get, "Access-Control-Allow-Origin"), "*");
  EXPECT_FALSE(header(*get, "Wevra-Response"));

  // A well-formed call from an unknown web view is refused before any command runs.
  const auto unknown = serve(call(), "other");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 500);
  EXPECT_EQ(body_text(*unknown), "failed to acquire webview reference");
  EXPECT_TRUE(accepted_.empty());
}

TEST_F(IpcSchemeTest, UnreadableRequestsAnswer500WithTheirReason) {
  // The body has no enclosing message, so 127 brackets are 127 levels and are accepted. With 128,
  // the reader stops at the 128th bracket, column 128.
  std::string deep_127(127, '[');
  deep_127 += std::string(127, ']');
  std::string deep_128(128, '[');
  deep_128 += std::string(128, ']');
  struct Case {
    SchemeRequest request;
    const char* reason;
  };
  const std::vector<Case> cases = {
      // The media type is read before every other header.
      {SchemeRequest{
           .method = "POST", .uri = "ipc://localhost/x", .headers = {{"Content-Type", "text"}}},
       "unknown content type"},
      {with_header(call(), "Wevra-Invoke-Key", std::nullopt), "missing Wevra-Invoke-Key header"},
      {with_header(call(), "Wevra-Invoke-Key", "k\x01"),
       "Wevra invoke key header value must be a string"},
      {with_header(call(), "Origin", std::nullopt), "missing Origin header"},
      {with_header(call(), "Origin", "null"), "Origin header is not a valid URL"},
      {with_header(call(), "Origin", "https://a\x7F"), "Origin header value must be a string"},
      {with_header(call(), "Wevra-Callback", std::nullopt), "missing Wevra-Callback header"},
      {with_header(call(), "Wevra-Callback", "4294967296"),
       "Wevra callback header value must be a numeric string"},
      {with_header(call(), "Wevra-Callback", "-1"),
       "Wevra callback header value must be a numeric string"},
      {with_header(call(), "Wevra-Callback", " 12"),
       "Wevra callback header value must be a numeric string"},
      {with_header(call(), "Wevra-Callback", ""),
       "Wevra callback header value must be a numeric string"},
      {with_header(call(), "Wevra-Callback", "+"),
       "Wevra callback header value must be a numeric string"},
      {with_header(call(), "Wevra-Error", std::nullopt), "missing Wevra-Error header"},
      {with_header(call(), "Wevra-Error", "x"),
       "Wevra error header value must be a numeric string"},
      {with_header(call(), "Content-Type", "application/json; charset=utf-8"),
       "content type application/json; charset=utf-8 is not implemented"},
      {with_header(call(), "Content-Type", "text/plain"),
       "content type text/plain is not implemented"},
      {call("{\"a\":1,}"), "trailing comma at line 1 column 8"},
      {call(deep_128), "recursion limit exceeded at line 1 column 128"},
  };
  // Each refusal is a plain-text 500 carrying the reason, with no Wevra-Response header.
  for (const auto& c : cases) {
    const auto response = serve(c.request);
    ASSERT_TRUE(response) << c.reason;
    EXPECT_EQ(response->status, 500) << c.reason;
    EXPECT_EQ(body_text(*response), c.reason);
    EXPECT_EQ(header(*response, "Content-Type"), "text/plain");
    EXPECT_FALSE(header(*response, "Wevra-Response"));
  }
  EXPECT_TRUE(accepted_.empty());
  // This is the boundary check: 127 levels pass where 128 failed.
  EXPECT_EQ(serve(call(deep_127))->status, 200);
}

TEST_F(IpcSchemeTest, ReadsTheCallAsThePageSentIt) {
  struct Case {
    SchemeRequest request;
    std::string command;
    std::uint32_t callback;
    ipc::Payload body;
  };
  // "%zz" is not a valid escape and stays as written, "%FF" alone is not valid UTF-8 and becomes
  // the replacement character, and the query is not part of the command.
  SchemeRequest percent = call();
  percent.uri = "ipc://localhost/a%zzb%FFc?query=1";
  // Without a Content-Type the body is not parsed; it reaches the command as raw bytes.
  SchemeRequest no_type = with_header(call("{\"a\":1}"), "Content-Type", std::nullopt);
  const std::vector<Case> cases = {
      {call(), "plugin:app|version", 1, nlohmann::json::object()},
      {call(""), "plugin:app|version", 1, nlohmann::json::object()},  // an empty JSON body is {}
      {with_header(call("[1]"), "Content-Type", "APPLICATION/JSON"), "plugin:app|version", 1,
       nlohmann::json{1}},
      {with_header(call(), "Wevra-Callback", "+12"), "plugin:app|version", 12,
       nlohmann::json::object()},
      {with_header(call(), "Wevra-Callback", "0012"), "plugin:app|version", 12,
       nlohmann::json::object()},
      {with_header(call(), "Wevra-Callback", "4294967295"), "plugin:app|version", 4294967295u,
       nlohmann::json::object()},
      {percent,
       "a%zzb\xEF\xBF\xBD"
       "c",
       1, nlohmann::json::object()},
      // Without a content type the body is raw bytes, whatever it holds.
      {no_type, "plugin:app|version", 1, ipc::Bytes{'{', '"', 'a', '"', ':', '1', '}'}},
  };
  for (const auto& c : cases) {
    // Cleared per case so index 0 is always this case's request.
    accepted_.clear();
    const auto response = serve(c.request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    ASSERT_EQ(accepted_.size(), 1u);
    EXPECT_EQ(accepted_[0].request.command, c.command);
    EXPECT_EQ(accepted_[0].request.callback, c.callback);
    EXPECT_EQ(accepted_[0].request.error, 2u);
    EXPECT_EQ(accepted_[0].request.body, c.body);
    EXPECT_EQ(accepted_[0].request.origin->href(), "https://app.orvel.fr/");
    EXPECT_EQ(accepted_[0].request.document, 7u);  // the web view's current document
  }
  // The calling document is told by the engine's "Origin" header, as it arrived.
  accepted_.clear();
  // Any other origin makes the fixture's lookup return document 6.
  ASSERT_TRUE(serve(with_header(call(), "Origin", "https://other.example")));
  ASSERT_EQ(accepted_.size(), 1u);
  EXPECT_EQ(accepted_[0].request.document, 6u);
}

// What reached the shell over the bridge with the right key is remembered by its document and both
// identifiers, so that a message that repeats it gets its answer; what never reached a command is
// not, and neither is a request of another key, however many come.
TEST_F(IpcSchemeTest, EveryCallOfTheKeyThatReachedTheShellIsRemembered) {
  // A no-op delivery; the returned flag alone tells whether a record exists for label, document,
  // callback and error.
  const auto taken = [this](const CallKey& key) {
    BridgeCalls::Deliver resend = [](const KeptAnswer&) {};
    return calls_.answer_resend(key, resend);
  };
  ASSERT_TRUE(serve(with_header(call(), "Wevra-Callback", "41")));
  ASSERT_TRUE(serve(
      with_header(with_header(call(), "Wevra-Callback", "42"), "Origin", "https://other.example")));
  EXPECT_TRUE(taken({"main", 7, 41, 2}));
  EXPECT_TRUE(taken({"main", 6, 42, 2}));
  // Changing either identifier of a recorded call misses, so both are part of the key.
  EXPECT_FALSE(taken({"main", 7, 42, 2}));
  EXPECT_FALSE(taken({"main", 7, 41, 3}));
  // An Origin of "null" is refused before the lookup, so nothing is recorded under either
  // document.
  ASSERT_TRUE(serve(with_header(with_header(call(), "Wevra-Callback", "43"), "Origin", "null")));
  EXPECT_FALSE(taken({"main", 6, 43, 2}));  // refused before a call was made of it
  EXPECT_FALSE(taken({"main", 7, 43, 2}));
  (void)serve(with_header(with_header(call(), "Wevra-Callback", "44"), "Wevra-Invoke-Key", "no"));
  EXPECT_FALSE(taken({"main", 7, 44, 2}));
}

// A raw answer goes to the engine in the buffer the record keeps for a resend: one buffer, no copy;
// the resend gets the same buffer.
TEST_F(IpcSchemeTest, ARawAnswerIsSharedWithTheRecordNotCopied) {
  // 1 MiB of bytes, each 7.
  next_answer_ = ipc::BytesAnswer{ipc::Bytes(1 << 20, 7)};
  const auto response = serve(call());
  ASSERT_TRUE(response && response->shared_body);
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(header(*response, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(header(*response, "Wevra-Response"), "ok");
  EXPECT_EQ(response->shared_body.use_count(), 2);  // the response's and the record's
  EXPECT_EQ(response->body_bytes().size(), std::size_t{1} << 20);
  const ipc::Bytes* resent = nullptr;
  BridgeCalls::Deliver resend = [&resent](const KeptAnswer& kept) {
    resent = std::get<SharedBytes>(kept).bytes.get();
  };
  // The key of call() as served: web view main, document 7, callback 1, error 2.
  ASSERT_TRUE(calls_.answer_resend({"main", 7, 1, 2}, resend));
  // Equal pointers show the resend and the response read the same buffer.
  EXPECT_EQ(resent, response->shared_body.get());
}

// The responder is let go at once, unanswered: the windowing layer then ends the request as a
// failed load instead of keeping it.
TEST_F(IpcSchemeTest, WrongKeyGetsNoAnswerAndTheLineHidesTheRealKey) {
  // An empty key is shown as a quoted empty string, a 20-byte key is cut to 16 bytes and its
  // length, and a short key is shown whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\"\""}, {"0123456789abcdefghiX", "0123456789abcdef... (20 bytes)"}, {"zz", "zz"}};
  for (const auto& [wrong, shown] : cases) {
    wrong_key_lines_.clear();
    // Moving the clock an hour puts each wrong key past the previous burst, so each one writes its
    // own line.
    now_ += std::chrono::hours(1);
    // Starts true so a false result shows serve found the responder released.
    bool held = true;
    const auto response = serve(with_header(call(), "Wevra-Invoke-Key", wrong), "main", &held);
    EXPECT_FALSE(response) << wrong;
    EXPECT_FALSE(held) << wrong;
    EXPECT_EQ(wrong_key_lines_, "__WEVRA_INVOKE_KEY__ expected <hidden> but received " + shown +
                                    " for plugin:app|version from https://app.orvel.fr\n");
    // The expected key never appears in the report, whatever was received.
    EXPECT_EQ(wrong_key_lines_.find(kKey), std::string::npos);
  }
  EXPECT_TRUE(accepted_.empty());
}

TEST(AnswerResponse, EachAnswerForm) {
  // nlohmann::json keeps object keys in sorted order, so "a" is written before "b".
  const auto json = answer_response(ipc::answer_json(nlohmann::json{{"b", 1}, {"a", 2}}));
  EXPECT_EQ(json.status, 200);
  EXPECT_EQ(body_text(json), "{\"a\":2,\"b\":1}");
  EXPECT_EQ(header(json, "Content-Type"), "application/json");
  EXPECT_EQ(header(json, "Wevra-Response"), "ok");

  const auto bytes = answer_response(ipc::BytesAnswer{{0, 255, 10}});
  EXPECT_EQ(bytes.body, (std::vector<std::uint8_t>{0, 255, 10}));
  EXPECT_EQ(header(bytes, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(header(bytes, "Wevra-Response"), "ok");

  // A failure is still status 200: the error travels as a JSON string body with Wevra-Response
  // "error".
  const auto failure = answer_response(ipc::answer_failure("Command x not allowed by ACL"));
  EXPECT_EQ(failure.status, 200);
  EXPECT_EQ(body_text(failure), "\"Command x not allowed by ACL\"");
  EXPECT_EQ(header(failure, "Wevra-Response"), "error");
  for (const auto* response : {&json, &bytes, &failure}) {
    EXPECT_EQ(header(*response, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(*response, "Access-Control-Expose-Headers"), "Wevra-Response");
  }
}

}  // namespace
}  // namespace orvel::bridge
