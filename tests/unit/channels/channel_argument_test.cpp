#include "channels/channel_argument.h"

#include <gtest/gtest.h>

#include "fakes/fake_webview_scripts.h"
#include "fakes/run_set_command.h"

namespace orvel::channels {
namespace {

TEST(ChannelArgument, ReadsTheIdOrRefusesWithTheChannelText) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> id;
  };
  for (const Case& c :
       {Case{"__CHANNEL__:0", 0u}, Case{"__CHANNEL__:+17", 17u}, Case{"__CHANNEL__:007", 7u},
        Case{"__CHANNEL__:4294967295", 4294967295u}, Case{"__CHANNEL__:", std::nullopt},
        Case{"__CHANNEL__:+", std::nullopt}, Case{"__CHANNEL__:-", std::nullopt},
        Case{"__CHANNEL__:-1", std::nullopt}, Case{"__CHANNEL__:4294967296", std::nullopt},
        Case{"__CHANNEL__: 1", std::nullopt}, Case{"__CHANNEL__:1 ", std::nullopt},
        Case{"__CHANNEL__:++1", std::nullopt}, Case{"__channel__:1", std::nullopt},
        Case{"x__CHANNEL__:1", std::nullopt}, Case{" __CHANNEL__:1", std::nullopt},
        Case{"42", std::nullopt}, Case{"", std::nullopt}}) {
    const auto id = parse_channel_value(c.text);
    if (c.id) {
      ASSERT_TRUE(id.ok()) << c.text;
      EXPECT_EQ(id.value(), *c.id);
    } else {
      ASSERT_FALSE(id.ok()) << c.text;
      EXPECT_EQ(id.error().message, std::string("invalid channel value `") + c.text +
                                        "`, expected a string in the `__CHANNEL__:ID` format");
    }
  }
}

// A command that reads a channel argument and does not keep the channel.
struct ChannelCommandFixture : ::testing::Test {
  std::atomic<std::uint32_t> ids{0};
  ipc::Documents documents;
  ChannelDataQueue queue{documents, ids};
  fakes::FakeWebviewScripts scripts;
  ipc::Services services;
  ipc::ServiceSet set{.name = "menu", .commands = {}};

  ChannelCommandFixture() {
    services.provide<ipc::WebviewScripts>(&scripts);
    services.provide<ChannelDataQueue>(&queue);
    services.provide<const ipc::Documents>(&documents);
    set.commands["new"] = {ipc::Execution::sync, [](ipc::CommandContext& context) {
                             const Channel channel = read_channel_argument(context, "handler");
                             return std::optional(ipc::answer_json(channel.id()));
                           }};
  }
  std::optional<ipc::CommandAnswer> call(nlohmann::json args, ipc::DocumentNumber document = 0) {
    return fakes::run_set_command(
        set, "new", std::move(args), services,
        std::make_shared<ipc::Caller>(ipc::Caller{.webview_label = "main"}), {}, document);
  }
};

TEST_F(ChannelCommandFixture, TheCommandGetsAPageChannelToTheCallingDocumentAndItsEndNotice) {
  documents.end_current("main");
  EXPECT_EQ(call({{"handler", "__CHANNEL__:9"}}, 1), ipc::answer_json(9));
  EXPECT_EQ(scripts.handed(),
            (std::vector<std::pair<std::string, std::string>>{
                {"main", "window.__WEVRA_INTERNALS__.runCallback(9, { end: true, index: 0 })"}}));
  EXPECT_EQ(scripts.documents(), std::vector<ipc::Document>{(ipc::Document{"main", 1})});
}

TEST_F(ChannelCommandFixture, AnArgumentThatIsNoChannelValueFailsAndOpensNothing) {
  EXPECT_EQ(
      call({{"handler", "9"}}),
      ipc::answer_failure("invalid channel value `9`, expected a string in the `__CHANNEL__:ID` "
                          "format"));
  EXPECT_EQ(call({{"handler", 5}}),
            ipc::answer_failure("invalid args `handler` for command `new`: "
                                "invalid type: integer `5`, expected a string"));
  EXPECT_EQ(
      call(nlohmann::json::object()),
      ipc::answer_failure("invalid args `handler` for command `new`: command new missing required "
                          "key handler"));
  EXPECT_TRUE(scripts.handed().empty());
}

}  // namespace
}  // namespace orvel::channels
