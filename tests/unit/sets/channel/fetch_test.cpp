#include <gtest/gtest.h>

#include "channels/channel_data_queue.h"
#include "fakes/run_set_command.h"
#include "sets/channel/channel_set.h"

namespace orvel::sets::channel {
namespace {

struct FetchFixture : ::testing::Test {
  std::atomic<std::uint32_t> ids{0};
  ipc::Documents documents;
  channels::ChannelDataQueue queue{documents, ids};
  ipc::Services services;
  const ipc::ServiceSet set = channel_set();
  const ipc::Document main{"main", 0};

  FetchFixture() { services.provide<channels::ChannelDataQueue>(&queue); }

  // A fetch from `caller` (its web view and document).
  std::optional<ipc::CommandAnswer> fetch(std::optional<std::string> header,
                                          const ipc::Document& caller = {"main", 0}) {
    ipc::Headers headers;
    headers.add("Content-Type", "application/json");
    if (header) headers.add("Wevra-Channel-Id", std::move(*header));
    return fakes::run_set_command(
        set, "fetch", nlohmann::json(nullptr), services,
        std::make_shared<ipc::Caller>(ipc::Caller{.webview_label = caller.webview_label}),
        std::move(headers), caller.number);
  }
};

TEST_F(FetchFixture, TakesTheMessageNamedByTheHeaderOrAnswersTheFailures) {
  ids.store(5);
  ASSERT_EQ(queue.add(main, channels::JsonText{R"({"big":true})"}), 5u);
  ASSERT_EQ(queue.add(main, ipc::Bytes{0, 10, 255}), 6u);
  ASSERT_EQ(queue.add(main, std::make_shared<const ipc::Bytes>(ipc::Bytes{3, 4})), 7u);
  const ipc::CommandAnswer missing = ipc::answer_failure("missing channel id header");
  const std::pair<std::optional<std::string>, ipc::CommandAnswer> cases[] = {
      {"a", missing},
      {"4294967296", missing},
      {"", missing},
      {std::nullopt, missing},
      {"-5", missing},
      {" 5", missing},
      {"5\t", missing},
      {"+5", ipc::JsonAnswer{R"({"big":true})"}},    // JSON as a JSON answer, as it stands
      {"5", ipc::answer_failure("data not found")},  // taken by the fetch before
      {"0006", ipc::BytesAnswer{{0, 10, 255}}},      // bytes as a raw answer
      {"7", ipc::BytesAnswer{{3, 4}}},               // shared ones too
      {"4294967295", ipc::answer_failure("data not found")},
  };
  for (const auto& [header, expected] : cases) {
    EXPECT_EQ(fetch(header), expected) << header.value_or("(no header)");
  }
}

TEST_F(FetchFixture, TheHeaderNameIsReadWithoutRegardToCaseAndItsFirstValueCounts) {
  ASSERT_EQ(queue.add(main, channels::JsonText{"1"}), 0u);
  ipc::Headers headers;
  headers.add("wevra-channel-id", "0");
  headers.add("Wevra-Channel-Id", "x");
  EXPECT_EQ(fakes::run_set_command(
                set, "fetch", nlohmann::json(nullptr), services,
                std::make_shared<ipc::Caller>(ipc::Caller{.webview_label = "main"}), headers),
            ipc::CommandAnswer(ipc::JsonAnswer{"1"}));
}

TEST_F(FetchFixture, OnlyTheDocumentTheMessageWasSentToTakesItAndItGoesWithThatDocument) {
  ASSERT_EQ(queue.add(main, channels::JsonText{"\"mine\""}), 0u);
  // Another web view, and a later document of the same one, get what an unknown id gets, and the
  // message stays for its own document.
  const ipc::CommandAnswer unknown = ipc::answer_failure("data not found");
  EXPECT_EQ(fetch("0", {"other", 0}), unknown);
  EXPECT_EQ(fetch("0", {"main", 1}), unknown);
  EXPECT_EQ(fetch("0"), ipc::CommandAnswer(ipc::JsonAnswer{"\"mine\""}));

  // When the document ends, its waiting messages go, and it can queue no more.
  ASSERT_EQ(queue.add(main, channels::JsonText{"1"}), 1u);
  ASSERT_EQ(queue.add({"other", 0}, channels::JsonText{"2"}), 2u);
  EXPECT_EQ(documents.end_current("main"), 1u);
  queue.drop("main");
  EXPECT_EQ(queue.size(), 1u);  // the other web view's
  EXPECT_EQ(queue.add(main, channels::JsonText{"3"}), std::nullopt);
  EXPECT_EQ(fetch("1", {"main", 1}), unknown);
  EXPECT_EQ(fetch("2", {"other", 0}), ipc::CommandAnswer(ipc::JsonAnswer{"2"}));
}

TEST(ChannelSet, IsTheShellsOwnSetWithItsOneFetchCommand) {
  const ipc::ServiceSet set = channel_set();
  EXPECT_EQ(set.name, "__WEVRA_CHANNEL__");
  ASSERT_EQ(set.commands.size(), 1u);
  EXPECT_EQ(set.commands.begin()->first, "fetch");
  EXPECT_FALSE(set.page_script);
}

}  // namespace
}  // namespace orvel::sets::channel
