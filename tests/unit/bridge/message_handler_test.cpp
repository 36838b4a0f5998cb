#include "bridge/message_handler.h"

#include <gtest/gtest.h>

#include "fakes/fake_webview_scripts.h"

namespace orvel::bridge {
namespace {

using nlohmann::json;
using Handed = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::string_view kDocument = "https://app.example/dashboard/#/page";
const platform::PageDocument kFrontEnd{"second", "https://app.example"};

std::string message(std::string_view key = kKey, std::string_view options = "null") {
  return R"({"cmd":"plugin:app|version","callback":5,"error":6,"payload":{"a":[1]},)"
         R"("options":)" +
         std::string(options) + R"(,"__WEVRA_INVOKE_KEY__":")" + std::string(key) + "\"}";
}

class MessageHandlerTest : public ::testing::Test {
 protected:
  MessageHandlerTest()
      : acceptance_(
            std::string(kKey),
            [this](std::shared_ptr<ipc::Caller> caller, ipc::CommandRequest request,
                   ipc::Responder responder) {
              callers_.push_back(caller->webview_label);
              requests_.push_back(std::move(request));
              responder.respond(next_answer_);
            },
            wrong_keys_),
        handler_(
            acceptance_,
            [this](std::string_view label, std::string_view token) {
              if (label != "main") return CallingWebview{};
              return CallingWebview{
                  std::make_shared<ipc::Caller>(ipc::Caller{"main", "main", nullptr, nullptr}),
                  documents_.poster(label, token)};
            },
            bridge_calls_, channels::ChannelServices{scripts_, queue_, documents_}) {
    // The web view shows its second document, of the front end, after a first one.
    documents_.identify("main", "first", "https://app.example");
    documents_.end_current("main");
    documents_.identify("main", kFrontEnd.token, kFrontEnd.origin);
  }

  std::atomic<std::uint32_t> ids_{0};
  ipc::Documents documents_;
  channels::ChannelDataQueue queue_{documents_, ids_};
  fakes::FakeWebviewScripts scripts_;
  BridgeCalls bridge_calls_;
  ipc::CommandAnswer next_answer_ = ipc::JsonAnswer{"\"1.0.0\""};
  std::string wrong_key_lines_;
  WrongKeyReport wrong_keys_{[] { return WrongKeyReport::Clock::now(); },
                             [this](std::string_view line) { wrong_key_lines_ += line; },
                             [](WrongKeyReport::Clock::time_point) {}};
  AcceptancePath acceptance_;
  FallbackMessageHandler handler_;
  std::vector<std::string> callers_;
  std::vector<ipc::CommandRequest> requests_;
};

TEST_F(MessageHandlerTest, AMessageIsACallOfThePostingDocumentAnsweredByScript) {
  handler_("main", kFrontEnd, kDocument, message(kKey, R"({"headers":{"X-A":"b"},"other":1})"));
  ASSERT_EQ(requests_.size(), 1u);
  const ipc::CommandRequest& request = requests_[0];
  EXPECT_EQ(callers_, std::vector<std::string>{"main"});
  EXPECT_EQ(request.document, 1u);
  EXPECT_EQ(scripts_.documents(), std::vector<ipc::Document>{(ipc::Document{"main", 1})});
  EXPECT_EQ(request.command, "plugin:app|version");
  EXPECT_EQ(request.origin->href(), kDocument);
  EXPECT_EQ(std::get<json>(request.body), json::parse(R"({"a":[1]})"));
  EXPECT_EQ(request.headers.entries(),
            (std::vector<std::pair<std::string, std::string>>{{"X-A", "b"}}));
  EXPECT_EQ(scripts_.handed(),
            (Handed{{"main", "window.__WEVRA_INTERNALS__.runCallback(5, \"1.0.0\")"}}));

  // Options decide how answers travel: a page whose bridge works gets objects on a channel.
  next_answer_ = ipc::BytesAnswer{{1}};
  handler_("main", kFrontEnd, kDocument, message(kKey, R"({"customProtocolIpcBlocked":true})"));
  handler_("main", kFrontEnd, kDocument, message(kKey, R"({"customProtocolIpcBlocked":false})"));
  const auto scripts = scripts_.scripts();
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[1], "window.__WEVRA_INTERNALS__.runCallback(5, [1])");
  EXPECT_EQ(scripts[2], "window.__WEVRA_INTERNALS__.runCallback(5, new Uint8Array([1]).buffer)");

  // A message of a document that has ended is that document's call, and so is its answer.
  next_answer_ = ipc::JsonAnswer{"\"x\""};
  handler_("main", {"first", "https://app.example"}, kDocument, message());
  EXPECT_EQ(requests_.back().document, 0u);
  EXPECT_EQ(scripts_.documents().back(), (ipc::Document{"main", 0}));
}

// The call is judged by the posting document's own origin, which the layer reports: a sandboxed
// page at the front end's address has none, a "blob:" page has its creator's.
TEST_F(MessageHandlerTest, TheOriginOfAMessageIsItsDocumentsOwn) {
  const struct {
    platform::PageDocument sender;
    std::string url;
    std::optional<std::string> origin;  // href of the call's origin; none when opaque
  } cases[] = {
      {{"t", "https://app.example"},
       "https://app.example/dashboard/",
       "https://app.example/dashboard/"},
      {{"t", "null"}, "https://app.example/dashboard/", std::nullopt},
      {{"t", "https://app.example"}, "blob:https://app.example/1b4e", "https://app.example/"},
      {{"t", "null"}, "blob:https://app.example/1b4e", std::nullopt},
      {{"t", "null"}, "about:blank", std::nullopt},
      {{"t", "null"}, "data:text/html,x", std::nullopt},
      // A document whose address is not of its origin is judged by its origin alone.
      {{"t", "https://app.example"}, "https://other.example/", "https://app.example/"},
      {{"t", "https://app.example"}, "not a URL", "https://app.example/"},
      {{"t", "wevra://localhost"}, "wevra://localhost/index.html", "wevra://localhost"},
  };
  for (const auto& c : cases) {
    const auto origin = message_origin(c.sender, c.url);
    EXPECT_EQ(origin ? std::optional(origin->href()) : std::nullopt, c.origin)
        << c.sender.origin << " " << c.url;
  }
}

TEST_F(MessageHandlerTest, AnUnreadableMessageGetsOnlyAConsoleError) {
  handler_("main", kFrontEnd, kDocument, "{\"cmd\":\"x\",\n\"cmd\":1}");
  handler_("main", kFrontEnd, kDocument, "[\"c\",1,2]");
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(
      scripts_.handed(),
      (Handed{{"main", "console.error(\"JSON error: duplicate field `cmd` at line 2 column 5\")"},
              {"main",
               "console.error(\"JSON error: invalid length 3, expected struct Message with "
               "6 elements at line 1 column 9\")"}}));
}

TEST_F(MessageHandlerTest, AWrongKeyAGoneWebviewOrAnUnknownDocumentGetNothing) {
  handler_("main", kFrontEnd, kDocument, message("wrong"));
  EXPECT_EQ(wrong_key_lines_,
            "__WEVRA_INVOKE_KEY__ expected <hidden> but received wrong for plugin:app|version "
            "from https://app.example\n");

  handler_("gone", kFrontEnd, kDocument, message());
  handler_("gone", kFrontEnd, kDocument, "not even JSON");
  // A token of no document the web view has shown: no call, and no document to answer.
  handler_("main", {"unknown", "https://app.example"}, kDocument, message());
  handler_("main", {"unknown", "https://app.example"}, kDocument, "not even JSON");
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(scripts_.handed().empty());
}

// A page resends a call as a message when its bridge request failed, also when the request had
// reached the shell: that call has run, or runs, and is not run again; the resend gets its answer.
TEST_F(MessageHandlerTest, ACallThatCameOverTheBridgeGetsItsOwnAnswerAsAMessage) {
  std::optional<ipc::CommandAnswer> bridge_answer;
  ipc::Responder running = bridge_calls_.track(
      {"main", 1, 5, 6}, [&](const KeptAnswer& kept) { bridge_answer = answer_of(kept); });
  handler_("main", kFrontEnd, kDocument, message());  // waits for the running call
  EXPECT_TRUE(scripts_.scripts().empty());
  running.respond(ipc::answer_json("1.0.0"));
  handler_("main", kFrontEnd, kDocument, message());  // answered by now: the kept answer
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(bridge_answer);
  const std::string answered = "window.__WEVRA_INTERNALS__.runCallback(5, \"1.0.0\")";
  EXPECT_EQ(scripts_.scripts(), (std::vector<std::string>{answered, answered}));

  // The same identifiers from another document are another call; a wrong key still gets nothing.
  handler_("main", {"first", "https://app.example"}, kDocument, message());
  EXPECT_EQ(requests_.size(), 1u);
  handler_("main", kFrontEnd, kDocument, message("wrong"));
  EXPECT_NE(wrong_key_lines_, "");
  EXPECT_EQ(scripts_.scripts().size(), 3u);
}

}  // namespace
}  // namespace orvel::bridge
