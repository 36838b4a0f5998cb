#include "bridge/postmessage_responder.h"

#include <gtest/gtest.h>

#include "fakes/fake_webview_scripts.h"
#include "ipc/dispatch.h"

namespace orvel::bridge {
namespace {

using Scripts = std::vector<std::string>;

std::string run(const std::string& id, const std::string& argument) {
  return "window.__WEVRA_INTERNALS__.runCallback(" + id + ", " + argument + ")";
}

// Over the inline limit of a channel, under the threshold of the JSON callback form.
const std::string kLargeObject = R"({"a":")" + std::string(9000, 'x') + "\"}";

struct Routing : ::testing::Test {
  std::atomic<std::uint32_t> ids{0};
  ipc::Documents documents;
  channels::ChannelDataQueue queue{documents, ids};
  fakes::FakeWebviewScripts scripts;
  channels::ChannelServices services{scripts, queue, documents};
  const ipc::Document main{"main", 0};

  // The scripts that one answer becomes.
  Scripts deliver(ipc::CommandAnswer answer, bool blocked,
                  std::string_view command = "plugin:app|version") {
    const std::size_t before = scripts.scripts().size();
    deliver_fallback_answer(services,
                            PostMessageRoute{.document = main,
                                             .command = std::string(command),
                                             .callback = 11,
                                             .error = 22,
                                             .custom_protocol_ipc_blocked = blocked},
                            std::move(answer));
    const Scripts all = scripts.scripts();
    return Scripts(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }
};

std::string fetch_of(std::uint32_t data_id) {
  return "window.__WEVRA_INTERNALS__.invoke('plugin:__WEVRA_CHANNEL__|fetch', null, { headers: { "
         "'Wevra-Channel-Id': '" +
         std::to_string(data_id) +
         "' } }).then((response) => window.__WEVRA_INTERNALS__.runCallback(11, "
         "response)).catch(console.error)";
}

TEST_F(Routing, WithTheBridgeOpenObjectsAndBytesTakeACallbackChannel) {
  // Large enough to be queued: the page fetches it.
  EXPECT_EQ(deliver(ipc::JsonAnswer{kLargeObject}, false), Scripts{fetch_of(0)});
  EXPECT_EQ(std::get<channels::JsonText>(queue.take(0, main).value()).text, kLargeObject);
  EXPECT_EQ(deliver(ipc::JsonAnswer{"[1]"}, false), Scripts{run("11", "[1]")});
  EXPECT_EQ(deliver(ipc::BytesAnswer{{0, 10, 255}}, false),
            Scripts{run("11", "new Uint8Array([0,10,255]).buffer")});
  // Other values, and errors, go in the JSON callback form.
  EXPECT_EQ(deliver(ipc::JsonAnswer{"42"}, false), Scripts{run("11", "42")});
  EXPECT_EQ(deliver(ipc::JsonAnswer{"null"}, false), Scripts{run("11", "null")});
  EXPECT_EQ(deliver(ipc::answer_failure("Command x not allowed by ACL"), false),
            Scripts{run("22", "\"Command x not allowed by ACL\"")});
  EXPECT_FALSE(queue.take(1, main).has_value());
}

TEST_F(Routing, WithTheBridgeBlockedEveryAnswerIsACallbackScript) {
  EXPECT_EQ(deliver(ipc::JsonAnswer{kLargeObject}, true), Scripts{run("11", kLargeObject)});
  EXPECT_EQ(deliver(ipc::JsonAnswer{"42"}, true), Scripts{run("11", "42")});
  EXPECT_EQ(deliver(ipc::JsonAnswer{"null"}, true), Scripts{run("11", "null")});
  // Bytes reach the page as an array of numbers.
  EXPECT_EQ(deliver(ipc::BytesAnswer{{0, 10, 255}}, true), Scripts{run("11", "[0,10,255]")});
  EXPECT_EQ(deliver(ipc::BytesAnswer{}, true), Scripts{run("11", "[]")});
  EXPECT_EQ(deliver(ipc::answer_failure("refused"), true), Scripts{run("22", "\"refused\"")});
  EXPECT_FALSE(queue.take(0, main).has_value());
}

TEST_F(Routing, TheChannelDataFetchNeverAnswersThroughAChannel) {
  const std::string fetch(ipc::kChannelFetchCommand);
  EXPECT_EQ(deliver(ipc::JsonAnswer{kLargeObject}, false, fetch), Scripts{run("11", kLargeObject)});
  EXPECT_EQ(deliver(ipc::BytesAnswer{{1, 2}}, false, fetch), Scripts{run("11", "[1,2]")});
  // A name that only begins like it is another command.
  EXPECT_EQ(deliver(ipc::JsonAnswer{kLargeObject}, false, fetch + "x"), Scripts{fetch_of(0)});
}

TEST_F(Routing, AnAnswerThatIsNotJsonReachesTheErrorIdentifierAsItsFault) {
  for (const bool blocked : {true, false}) {
    EXPECT_EQ(deliver(ipc::JsonAnswer{"oops"}, blocked),
              Scripts{run("22", "\"JSON error: expected value at line 1 column 1\"")});
  }
  EXPECT_EQ(deliver(ipc::JsonAnswer{""}, true),
            Scripts{run("22", "\"JSON error: EOF while parsing a value at line 1 column 0\"")});
}

TEST_F(Routing, TheResponderAnswersOnceFromAnyThreadAndNothingWhenDropped) {
  { ipc::Responder dropped = postmessage_responder(services, {.document = main}); }
  EXPECT_TRUE(scripts.scripts().empty());
  ipc::Responder responder = postmessage_responder(
      services, {.document = {"main", 4}, .command = "c", .callback = 1, .error = 2});
  std::thread([&] { responder.respond(ipc::JsonAnswer{"\"x\""}); }).join();
  responder.respond(ipc::JsonAnswer{"\"again\""});
  EXPECT_EQ(scripts.handed(),
            (std::vector<std::pair<std::string, std::string>>{{"main", run("1", "\"x\"")}}));
  // For the document that posted the message, and no other.
  EXPECT_EQ(scripts.documents(), std::vector<ipc::Document>{(ipc::Document{"main", 4})});
  // A loop that no longer takes scripts loses the answer, quietly.
  scripts.refuse = true;
  EXPECT_TRUE(deliver(ipc::JsonAnswer{"1"}, true).empty());
}

}  // namespace
}  // namespace orvel::bridge
