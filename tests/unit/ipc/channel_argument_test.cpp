/*
 * Checks parse_channel_value, which takes only text of the form __CHANNEL__:ID with a u32 ID, and
 * read_channel_argument, which reads that text from a named command argument.
 */
#include "ipc/channel_argument.h"

#include <gtest/gtest.h>

namespace orvel::ipc {
namespace {

TEST(ChannelArgument, ReadsTheIdOrRefusesWithTheChannelText) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> id;
  };
  // Leading zeros, one plus sign and values up to 4294967295 are accepted. An empty or sign-only
  // ID, a minus, one past the u32 maximum, a trailing space, a lowercase prefix or a bare number
  // is refused, and the message quotes the whole text back.
  for (const Case& c :
       {Case{"__CHANNEL__:0", 0u}, Case{"__CHANNEL__:+42", 42u}, Case{"__CHANNEL__:007", 7u},
        Case{"__CHANNEL__:4294967295", 4294967295u}, Case{"__CHANNEL__:", std::nullopt},
        Case{"__CHANNEL__:+", std::nullopt}, Case{"__CHANNEL__:-1", std::nullopt},
        Case{"__CHANNEL__:4294967296", std::nullopt}, Case{"__CHANNEL__:1 ", std::nullopt},
        Case{"__channel__:1", std::nullopt}, Case{"42", std::nullopt}}) {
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

TEST(ChannelArgument, AMissingOrNonTextArgumentIsTheUsualWrappedFailure) {
  const Payload payload = nlohmann::json{{"handler", 5}};
  const Arguments args("new", payload);
  // A non-string argument fails with the Arguments reader's own wording before any channel text is
  // parsed.
  try {
    (void)read_channel_argument(args, "handler");
    FAIL();
  } catch (const CommandFailure& failure) {
    EXPECT_EQ(
        failure.message(),
        "invalid args `handler` for command `new`: invalid type: integer `5`, expected a string");
  }
  const Payload good = nlohmann::json{{"handler", "__CHANNEL__:9"}};
  EXPECT_EQ(read_channel_argument(Arguments("new", good), "handler"), 9u);
}

}  // namespace
}  // namespace orvel::ipc
