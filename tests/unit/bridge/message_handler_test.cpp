#include "bridge/message_handler.h"

#include <gtest/gtest.h>

#include "fakes/fake_webview_scripts.h"

namespace orvel::bridge {
namespace {

using nlohmann::json;
using Handed = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::string_view kDocument = "https://app.example/dashboard/#/page";
constexpr std::string_view kOrigin = "https://app.example";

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
            [this](std::string_view label, std::string_view origin) {
              if (label != "main") return CallingWebview{};
              return CallingWebview{
                  std::make_shared<ipc::Caller>(ipc::Caller{"main", "main", nullptr, nullptr}),
                  documents_.sender(label, origin)};
            },
            channels::ChannelServices{scripts_, queue_, documents_}) {}

  std::atomic<std::uint32_t> ids_{0};
  ipc::Documents documents_;
  channels::ChannelDataQueue queue_{documents_, ids_};
  fakes::FakeWebviewScripts scripts_;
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
  documents_.end_current("main", kOrigin);  // the web view shows its second document
  handler_("main", kDocument, kOrigin, message(kKey, R"({"headers":{"X-A":"b"},"other":1})"));
  ASSERT_EQ(requests_.size(), 1u);
  const ipc::CommandRequest& request = requests_[0];
  EXPECT_EQ(callers_, std::vector<std::string>{"main"});
  EXPECT_EQ(request.document, 1u);
  EXPECT_EQ(scripts_.documents(), std::vector<ipc::Document>{(ipc::Document{"main", 1})});
  EXPECT_EQ(request.command, "plugin:app|version");
  EXPECT_EQ(request.origin.href(), kDocument);
  EXPECT_EQ(std::get<json>(request.body), json::parse(R"({"a":[1]})"));
  EXPECT_EQ(request.headers.entries(),
            (std::vector<std::pair<std::string, std::string>>{{"X-A", "b"}}));
  EXPECT_EQ(scripts_.handed(),
            (Handed{{"main", "window.__WEVRA_INTERNALS__.runCallback(5, \"1.0.0\")"}}));

  // Options decide how answers travel: a page whose bridge works gets objects on a channel.
  next_answer_ = ipc::BytesAnswer{{1}};
  handler_("main", kDocument, kOrigin, message(kKey, R"({"customProtocolIpcBlocked":true})"));
  handler_("main", kDocument, kOrigin, message(kKey, R"({"customProtocolIpcBlocked":false})"));
  const auto scripts = scripts_.scripts();
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[1], "window.__WEVRA_INTERNALS__.runCallback(5, [1])");
  EXPECT_EQ(scripts[2], "window.__WEVRA_INTERNALS__.runCallback(5, new Uint8Array([1]).buffer)");

  // A message of another origin than the document shown was posted by one that has gone: the
  // call is that document's, and so is its answer.
  next_answer_ = ipc::JsonAnswer{"\"x\""};
  handler_("main", "https://other.example/", "https://other.example", message());
  EXPECT_EQ(requests_.back().document, 0u);
  EXPECT_EQ(scripts_.documents().back(), (ipc::Document{"main", 0}));
}

TEST_F(MessageHandlerTest, AnUnreadableMessageGetsOnlyAConsoleError) {
  handler_("main", kDocument, kOrigin, "{\"cmd\":\"x\",\n\"cmd\":1}");
  handler_("main", kDocument, kOrigin, "[\"c\",1,2]");
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(
      scripts_.handed(),
      (Handed{{"main", "console.error(\"JSON error: duplicate field `cmd` at line 2 column 5\")"},
              {"main",
               "console.error(\"JSON error: invalid length 3, expected struct Message with "
               "6 elements at line 1 column 9\")"}}));
}

TEST_F(MessageHandlerTest, AWrongKeyAGoneWebviewOrAnUnreadableDocumentGetNothing) {
  handler_("main", kDocument, kOrigin, message("wrong"));
  EXPECT_EQ(wrong_key_lines_,
            "__WEVRA_INVOKE_KEY__ expected <hidden> but received wrong for plugin:app|version "
            "from https://app.example\n");

  handler_("gone", kDocument, kOrigin, message());
  handler_("gone", kDocument, kOrigin, "not even JSON");
  handler_("main", "not a URL", "null", message());
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(scripts_.handed().empty());
}

}  // namespace
}  // namespace orvel::bridge
