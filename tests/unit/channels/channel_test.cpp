#include "channels/channel.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <thread>

#include "channels/channel_scripts.h"
#include "fakes/fake_webview_scripts.h"

namespace orvel::channels {
namespace {

using Scripts = std::vector<std::string>;

std::string run(std::uint32_t callback, const std::string& argument) {
  return "window.__WEVRA_INTERNALS__.runCallback(" + std::to_string(callback) + ", " + argument +
         ")";
}

// A JSON string literal of exactly `size` bytes, made of two-byte characters where it can.
JsonText json_of_size(std::size_t size) {
  std::string text = "\"";
  while (text.size() + 2 < size) text += "\xC3\xA9";  // é
  while (text.size() + 1 < size) text += 'a';
  return JsonText{text + "\""};
}

TEST(ChannelScripts, EachTextHasExactlyItsPiecesInOrder) {
  const std::string fetch_start =
      "window.__WEVRA_INTERNALS__.invoke('plugin:__WEVRA_CHANNEL__|fetch', null, { headers: { "
      "'Wevra-Channel-Id': '7' } }).then((response) => "
      "window.__WEVRA_INTERNALS__.runCallback(4294967295, ";
  const std::pair<std::string, std::string> cases[] = {
      {callback_script(0, "x"), "window.__WEVRA_INTERNALS__.runCallback(0, x)"},
      {byte_array_text(ipc::Bytes{0, 10, 255}), "[0,10,255]"},
      {byte_array_text(ipc::Bytes{}), "[]"},
      {inline_argument(JsonText{R"({"a":[1,"b"]})"}, 3), R"({ message: {"a":[1,"b"]}, index: 3 })"},
      {inline_argument(ipc::Bytes{0, 10, 255}, 0),
       "{ message: new Uint8Array([0,10,255]).buffer, index: 0 }"},
      {inline_argument(ipc::Bytes{}, 18446744073709551615u),
       "{ message: new Uint8Array([]).buffer, index: 18446744073709551615 }"},
      // A callback channel passes the value alone, JSON text unchanged whatever it starts with.
      {inline_argument(JsonText{" \"x\""}, std::nullopt), " \"x\""},
      {inline_argument(ipc::Bytes{0, 10, 255}, std::nullopt), "new Uint8Array([0,10,255]).buffer"},
      {end_argument(3), "{ end: true, index: 3 }"},
      {fetch_script(7, 4294967295u, 2),
       fetch_start + "{ message: response, index: 2 })).catch(console.error)"},
      {fetch_script(7, 4294967295u, std::nullopt), fetch_start + "response)).catch(console.error)"},
  };
  for (const auto& [made, expected] : cases) EXPECT_EQ(made, expected);
}

struct ChannelFixture : ::testing::Test {
  std::atomic<std::uint32_t> ids{0};
  ipc::Documents documents;
  ChannelDataQueue queue{documents, ids};
  fakes::FakeWebviewScripts scripts;
  ChannelServices services{scripts, queue, documents};
  const ipc::Document main{"main", 0};
};

TEST_F(ChannelFixture, SmallMessagesTravelInlineAndLargeOnesWaitUnchangedForTheFetch) {
  struct Case {
    ChannelMessage message;
    bool inline_;
  };
  const Case cases[] = {
      {json_of_size(8191), true},      {json_of_size(8192), false}, {ipc::Bytes(1023, 0xFF), true},
      {ipc::Bytes(1024, 0xFF), false}, {JsonText{"null"}, true},    {ipc::Bytes{}, true},
  };
  for (const bool page : {true, false}) {
    for (const Case& c : cases) {
      ASSERT_EQ(travels_inline(c.message), c.inline_);
      const std::optional<std::uint64_t> index =
          page ? std::optional<std::uint64_t>(0) : std::nullopt;
      Channel channel =
          page ? open_page_channel(services, 42, main) : open_callback_channel(services, main, 42);
      const std::uint32_t data_id = ids.load();
      ASSERT_TRUE(channel.send(c.message).ok());
      const std::string sent = scripts.scripts().back();
      if (c.inline_) {
        EXPECT_EQ(sent, run(42, inline_argument(c.message, index)));
        EXPECT_EQ(ids.load(), data_id);  // nothing queued
      } else {
        EXPECT_EQ(sent, fetch_script(data_id, 42, index));
        EXPECT_EQ(queue.take(data_id, main), c.message);  // neither escaped nor re-encoded
      }
    }
  }
}

TEST_F(ChannelFixture, APageChannelNumbersItsMessagesThenEndsOnceWithTheCount) {
  Channel first = open_page_channel(services, 9, main);
  {
    Channel second = first;  // another holder of the same channel
    ASSERT_TRUE(second.send(JsonText{"1"}).ok());
    ASSERT_TRUE(first.send(ipc::Bytes{5}).ok());
    ASSERT_TRUE(second.send(ipc::Bytes(2000, 1)).ok());
    EXPECT_EQ(first.id(), 9u);
  }
  EXPECT_EQ(scripts.scripts().size(), 3u);  // one holder left: no end notice yet
  first.release();
  first.release();  // a second release of the same holder changes nothing
  EXPECT_EQ(scripts.scripts(), (Scripts{run(9, "{ message: 1, index: 0 }"),
                                        run(9, "{ message: new Uint8Array([5]).buffer, index: 1 }"),
                                        fetch_script(0, 9, 2), run(9, "{ end: true, index: 3 }")}));
  for (const auto& [label, script] : scripts.handed()) EXPECT_EQ(label, "main");

  { const Channel unused = open_page_channel(services, 10, main); }
  EXPECT_EQ(scripts.scripts().back(), run(10, "{ end: true, index: 0 }"));
}

TEST_F(ChannelFixture, AFailedSendStillUsesItsIndexAndLeavesItsQueuedMessage) {
  Channel channel = open_page_channel(services, 3, main);
  scripts.refuse = true;
  const auto failed = channel.send(ipc::Bytes(1024, 7));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "failed to send message to the webview");
  scripts.refuse = false;
  ASSERT_TRUE(channel.send(JsonText{"true"}).ok());
  channel.release();
  EXPECT_EQ(scripts.scripts(),
            (Scripts{run(3, "{ message: true, index: 1 }"), run(3, "{ end: true, index: 2 }")}));
  EXPECT_EQ(queue.take(0, main), ChannelMessage(ipc::Bytes(1024, 7)));
}

TEST_F(ChannelFixture, ACallbackChannelHasNoIndexesAndNoEndNotice) {
  Channel channel = open_callback_channel(services, main, 11);
  ASSERT_TRUE(channel.send(JsonText{R"({"a":1})"}).ok());
  ASSERT_TRUE(channel.send(ipc::Bytes{1, 2}).ok());
  ASSERT_TRUE(channel.send(ipc::Bytes(4096, 0)).ok());
  channel.release();
  EXPECT_EQ(scripts.scripts(),
            (Scripts{run(11, R"({"a":1})"), run(11, "new Uint8Array([1,2]).buffer"),
                     fetch_script(0, 11, std::nullopt)}));
}

TEST_F(ChannelFixture, AReleasedHolderCannotSend) {
  Channel channel = open_page_channel(services, 3, main);
  channel.release();
  EXPECT_FALSE(channel);
  EXPECT_FALSE(channel.send(JsonText{"1"}).ok());
  EXPECT_EQ(scripts.scripts().size(), 1u);  // the end notice only
}

TEST_F(ChannelFixture, SendsAndReleasesFromManyThreadsEndOnceAfterEverySend) {
  constexpr int kThreads = 8;
  constexpr int kSends = 500;
  Channel channel = open_page_channel(services, 1, main);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([holder = channel]() mutable {
      for (int i = 0; i < kSends; ++i) {
        const bool large = i % 50 == 0;
        ASSERT_TRUE(holder.send(large ? ChannelMessage(ipc::Bytes(1024, 1)) : JsonText{"0"}).ok());
      }
      holder.release();
    });
  }
  channel.release();  // the workers hold the channel now; the last of them ends it
  for (auto& thread : threads) thread.join();

  const Scripts sent = scripts.scripts();
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kThreads * kSends + 1));
  EXPECT_EQ(sent.back(), run(1, "{ end: true, index: 4000 }"));
  std::set<std::uint64_t> indexes;
  const std::regex index_of("index: (\\d+) \\}");
  for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(sent[i], match, index_of)) << sent[i];
    EXPECT_TRUE(indexes.insert(std::stoull(match[1])).second) << "index used twice";
  }
  EXPECT_EQ(indexes.size(), 4000u);
  EXPECT_EQ(*indexes.rbegin(), 3999u);
  std::size_t queued = 0;
  for (std::uint32_t id = 0; id < ids.load(); ++id) queued += queue.take(id, main).has_value();
  EXPECT_EQ(queued, static_cast<std::size_t>(kThreads * kSends / 50));
}

TEST_F(ChannelFixture, OnceItsDocumentHasEndedAChannelSendsNothingAndFailsAsAReleasedOne) {
  Channel page = open_page_channel(services, 3, main);
  Channel callback = open_callback_channel(services, main, 4);
  ASSERT_TRUE(page.send(JsonText{"1"}).ok());
  documents.end_current("main");  // a new document in the web view
  for (const Channel* channel : {&page, &callback}) {
    for (const ChannelMessage& message :
         {ChannelMessage(JsonText{"2"}), ChannelMessage(ipc::Bytes(1024, 1))}) {
      const auto sent = channel->send(message);
      ASSERT_FALSE(sent.ok());
      EXPECT_EQ(sent.error().message, "the channel was released");
    }
  }
  EXPECT_EQ(ids.load(), 0u);  // nothing queued for the gone document
  page.release();
  // Every script, the end notice included, is for the document the channel was made for; the
  // script queue drops it there.
  EXPECT_EQ(scripts.scripts(),
            (Scripts{run(3, "{ message: 1, index: 0 }"), run(3, "{ end: true, index: 1 }")}));
  EXPECT_EQ(scripts.documents(), std::vector<ipc::Document>(2, main));
}

// Sends from workers race the end of their document on the main thread: whatever order they meet
// in, nothing stays queued for the ended document once its entries are dropped.
TEST_F(ChannelFixture, NothingStaysQueuedForADocumentThatEndsWhileWorkersSend) {
  constexpr int kThreads = 4;
  Channel channel = open_page_channel(services, 1, main);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&go, holder = channel] {
      while (!go.load()) std::this_thread::yield();
      while (holder.send(ipc::Bytes(1024, 1)).ok()) {
      }
    });
  }
  channel.release();
  go.store(true);
  while (ids.load() < 200) std::this_thread::yield();
  documents.end_current("main");  // as the window shell ends a document: the number, then the data
  queue.drop("main");
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(queue.size(), 0u);
}

TEST(ChannelDataQueue, IdsComeFromOneCounterThatWrapsAndAWaitingEntryIsReplaced) {
  std::atomic<std::uint32_t> ids{0};
  const ipc::Documents documents;
  const ipc::Document main{"main", 0};
  ChannelDataQueue queue(documents, ids);
  EXPECT_EQ(queue.add(main, JsonText{"\"old\""}), 0u);
  ids.store(4294967295u);
  EXPECT_EQ(queue.add(main, ipc::Bytes{1}), 4294967295u);
  EXPECT_EQ(queue.add(main, JsonText{"\"new\""}), 0u);  // wrapped, and replaces what waited under 0
  EXPECT_EQ(queue.take(0, main), ChannelMessage(JsonText{"\"new\""}));
  EXPECT_EQ(queue.take(0, main), std::nullopt);
  EXPECT_EQ(queue.take(4294967295u, main), ChannelMessage(ipc::Bytes{1}));

  // Every queue of the process draws from the process's one counter.
  ChannelDataQueue a(documents);
  ChannelDataQueue b(documents);
  const auto first = a.add(main, ipc::Bytes{});
  ASSERT_TRUE(first);
  EXPECT_EQ(b.add(main, ipc::Bytes{}), *first + 1);
}

}  // namespace
}  // namespace orvel::channels
