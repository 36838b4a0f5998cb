#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/run_page.h"

namespace orvel::e2e {
namespace {

using nlohmann::json;

TEST(Channels, MessagesInlineAndFetchedReachThePageCallbackWithTheirIndexesThenTheEndNotice) {
  const json r = run_page("channels.html");
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  EXPECT_EQ(r["sent"], json({{"ok", 4}}));
  const json expected = json::array({
      {{"index", 0}, {"kind", "JSON"}, {"value", {{"a", {1, "\u00e9", nullptr}}}}},
      {{"index", 1}, {"kind", "ArrayBuffer"}, {"bytes", {0, 10, 255}}},
      {{"index", 2}, {"kind", "JSON"}, {"bigLength", (1 << 20) + 1}, {"intact", true}},
      {{"index", 3}, {"kind", "ArrayBuffer"}, {"length", 5 * 1024 * 1024 + 3}, {"intact", true}},
      {{"end", true}, {"index", 4}},
  });
  EXPECT_EQ(r["received"], expected);

  // A command that lets its channel go without sending: the end notice alone, with 0.
  EXPECT_EQ(r["unusedSent"], json({{"ok", 0}}));
  EXPECT_EQ(r["unusedReceived"], json::array({{{"end", true}, {"index", 0}}}));

  EXPECT_EQ(r["badChannel"],
            json({{"error",
                   "invalid channel value `__CHANNEL__:x`, expected a string in the "
                   "`__CHANNEL__:ID` format"}}));
  // The fetch needs no grant; its own failures reach the page.
  EXPECT_EQ(r["fetchWithoutHeader"], json({{"error", "missing channel id header"}}));
  EXPECT_EQ(r["fetchUnknown"], json({{"error", "data not found"}}));
}

}  // namespace
}  // namespace orvel::e2e
