#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/page_policies.h"
#include "harness/run_page.h"

namespace orvel::e2e {
namespace {

using nlohmann::json;

TEST(ScriptValues, AProtoMemberReachesThePageAsAMemberOnEveryRoad) {
  // The bridge scheme blocked: answers come back as scripts too.
  const json r = run_page("script_values.html", {.headers = kBlockingPolicy});
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  for (const char* road : {"answer", "largeAnswer", "channel", "event"})
    EXPECT_EQ(r[road], "same") << road;
  EXPECT_EQ(r["prototypeUntouched"], true);
  EXPECT_EQ(r["answeredByScripts"], true);
}

}  // namespace
}  // namespace orvel::e2e
