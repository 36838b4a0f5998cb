#include "bridge/postmessage_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
  // The same for an answer the bridge's record keeps, as a resend gets it.
  Scripts deliver_kept(const KeptAnswer& answer, bool blocked) {
    const std::size_t before = scripts.scripts().size();
    deliver_kept_answer(services,
                        PostMessageRoute{.document = main,
                                         .command = "plugin:app|version",
                                         .callback = 11,
                                         .error = 22,
                                         .custom_protocol_ipc_blocked = blocked},
                        answer);
    const Scripts all = scripts.scripts();
    return Scripts(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }
};

std::string fetch_of(std::uint32_t data_id, std::uint32_t callback = 11) {
  return "window.__WEVRA_INTERNALS__.invoke('plugin:__WEVRA_CHANNEL__|fetch', null, { headers: { "
         "'Wevra-Channel-Id': '" +
         std::to_string(data_id) +
         "' } }).then((response) => window.__WEVRA_INTERNALS__.runCallback(" +
         std::to_string(callback) + ", response)).catch(console.error)";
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

// A kept answer reaches the page as the same answer would: large raw bytes are queued for the
// page's fetch as the very buffer the record keeps, so that resends of one answer hold one copy.
TEST_F(Routing, AKeptAnswerGoesAsItsAnswerWouldWithLargeBytesQueuedByReference) {
  const auto large = std::make_shared<const ipc::Bytes>(4096, 9);
  for (const bool blocked : {false, true}) {
    for (const ipc::CommandAnswer& answer :
         {ipc::CommandAnswer{ipc::JsonAnswer{kLargeObject}}, ipc::answer_json(42),
          ipc::answer_failure("refused"), ipc::CommandAnswer{ipc::BytesAnswer{{0, 10, 255}}},
          ipc::CommandAnswer{ipc::BytesAnswer{*large}}}) {
      const std::uint32_t id = ids.load();
      const Scripts expected = deliver(answer, blocked);
      const Scripts got = deliver_kept(kept_answer(answer), blocked);
      if (expected != Scripts{fetch_of(id)}) {
        EXPECT_EQ(got, expected) << blocked;
        continue;
      }
      // Queued, each under an id of its own, with the same content.
      EXPECT_EQ(got, Scripts{fetch_of(id + 1)});
      const auto first = queue.take(id, main), second = queue.take(id + 1, main);
      ASSERT_TRUE(first && second);
      if (std::holds_alternative<channels::JsonText>(*first))
        EXPECT_EQ(*first, *second);
      else
        EXPECT_TRUE(std::ranges::equal(channels::raw_bytes(*first), channels::raw_bytes(*second)));
    }
  }
  const std::uint32_t id = ids.load();
  EXPECT_EQ(deliver_kept(SharedBytes{large}, false), Scripts{fetch_of(id)});
  const auto queued = queue.take(id, main);
  ASSERT_TRUE(queued && std::holds_alternative<channels::SharedBytes>(*queued));
  EXPECT_EQ(std::get<channels::SharedBytes>(*queued).get(), large.get());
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

TEST_F(Routing, TheResponderAnswersOnceAndNothingWhenDropped) {
  { ipc::Responder dropped = postmessage_responder(services, {.document = main}); }
  EXPECT_TRUE(scripts.scripts().empty());
  ipc::Responder responder = postmessage_responder(
      services, {.document = {"main", 4}, .command = "c", .callback = 1, .error = 2});
  responder.respond(ipc::JsonAnswer{"\"x\""});
  responder.respond(ipc::JsonAnswer{"\"again\""});
  EXPECT_EQ(scripts.handed(),
            (std::vector<std::pair<std::string, std::string>>{{"main", run("1", "\"x\"")}}));
  // For the document that posted the message, and no other.
  EXPECT_EQ(scripts.documents(), std::vector<ipc::Document>{(ipc::Document{"main", 4})});
  // A loop that no longer takes scripts loses the answer, quietly.
  scripts.refuse = true;
  EXPECT_TRUE(deliver(ipc::JsonAnswer{"1"}, true).empty());
}

// Workers answer the messages of a page at the same time: each answer reaches its own callback
// once, and each large one waits in the queue under an id of its own.
TEST_F(Routing, AnswersGivenAtOnceOnSeveralThreadsEachReachTheirOwnCallback) {
  constexpr std::uint32_t kCalls = 16;
  const auto answer_of = [](std::uint32_t call) {
    // Every other answer is too large for its script: it is queued and fetched.
    return R"({"call":)" + std::to_string(call) + R"(,"fill":")" +
           std::string(call % 2 ? 9000 : 10, 'x') + "\"}";
  };
  std::vector<ipc::Responder> responders;
  for (std::uint32_t call = 0; call < kCalls; ++call) {
    responders.push_back(postmessage_responder(
        services, {.document = main, .command = "c", .callback = 100 + call, .error = 200}));
  }
  std::latch start(kCalls);
  std::vector<std::thread> workers;
  for (std::uint32_t call = 0; call < kCalls; ++call) {
    workers.emplace_back([&, call] {
      start.arrive_and_wait();  // all answer at once
      responders[call].respond(ipc::JsonAnswer{answer_of(call)});
    });
  }
  for (auto& worker : workers) worker.join();

  const Scripts all = scripts.scripts();
  ASSERT_EQ(all.size(), kCalls);
  std::set<std::uint32_t> data_ids;
  for (std::uint32_t call = 0; call < kCalls; ++call) {
    const std::string callback = std::to_string(100 + call);
    const auto mine = std::ranges::count_if(all, [&](const std::string& script) {
      return script.find("runCallback(" + callback + ",") != std::string::npos;
    });
    EXPECT_EQ(mine, 1) << "call " << call;
    if (call % 2 == 0) {
      EXPECT_NE(std::ranges::find(all, run(callback, answer_of(call))), all.end()) << call;
      continue;
    }
    // The fetch this call's callback waits for names an entry that holds this call's answer.
    bool found = false;
    for (std::uint32_t id = 0; id < kCalls && !found; ++id) {
      if (std::ranges::find(all, fetch_of(id, 100 + call)) == all.end()) continue;
      found = true;
      EXPECT_TRUE(data_ids.insert(id).second) << "id " << id << " given twice";
      const auto entry = queue.take(id, main);
      ASSERT_TRUE(entry.has_value()) << call;
      EXPECT_EQ(std::get<channels::JsonText>(*entry).text, answer_of(call));
    }
    EXPECT_TRUE(found) << "no fetch for call " << call;
  }
  EXPECT_EQ(data_ids.size(), kCalls / 2);
}

}  // namespace
}  // namespace orvel::bridge
