#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/page_policies.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(ScriptValues, AProtoMemberReachesThePageAsAMemberOnEveryRoad) {
  LoopbackServer server;
  // The bridge scheme blocked: answers come back as scripts too.
  server.serve_page("/dashboard/", "script_values.html", kBlockingPolicy);
  server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app({.frontend_url = server.url("/dashboard/")});
  const auto report = server.wait_for("/report", 60s);
  ASSERT_TRUE(report) << app.stderr_text();
  const json r = json::parse(report->body);
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  for (const char* road : {"answer", "largeAnswer", "channel", "event"})
    EXPECT_EQ(r[road], "same") << road;
  EXPECT_EQ(r["prototypeUntouched"], true);
  EXPECT_EQ(r["answeredByScripts"], true);
  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
}

}  // namespace
}  // namespace orvel::e2e
