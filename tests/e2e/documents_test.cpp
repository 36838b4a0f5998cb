// Each document gets only what is its own: what a page left under way when the window went to
// another origin never reaches the page that follows.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/page_policies.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct Navigation {
  const char* mode;  // how the first page calls: "bridge", or "fallback" (messages)
  bool other_site;   // the other origin is another site too (another host), not only a port
};

TEST(Documents, AnotherOriginNavigatedToGetsNothingThePreviousDocumentLeftUnderWay) {
  for (const Navigation& n : {Navigation{"bridge", true}, Navigation{"bridge", false},
                              Navigation{"fallback", false}, Navigation{"fallback", true}}) {
    SCOPED_TRACE(std::string(n.mode) + (n.other_site ? ", another site" : ", another port"));
    LoopbackServer frontend;
    LoopbackServer other;
    frontend.serve_page("/dashboard/", "documents_first.html",
                        std::string(n.mode) == "fallback"
                            ? kBlockingPolicy
                            : std::vector<std::pair<std::string, std::string>>{});
    frontend.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
    other.serve_page("/other.html", "documents_other.html");
    other.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
    const std::string other_url =
        (n.other_site ? "http://localhost:" + std::to_string(other.port()) : other.url("")) +
        "/other.html";
    AppProcess app({.frontend_url = frontend.url("/dashboard/?mode=" + std::string(n.mode) +
                                                 "&other=" + other_url)});

    // The other page reports; the first one only when it failed.
    std::optional<HttpRequest> report;
    for (int second = 0; second < 90 && !report; ++second) {
      if (const auto failed = frontend.wait_for("/report", 0ms)) FAIL() << failed->body;
      report = other.wait_for("/report", 1s);
    }
    ASSERT_TRUE(report) << app.stderr_text();
    const json r = json::parse(report->body);
    ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
    EXPECT_EQ(r["settled"], 0);
    // No callback, channel message, fetch or event of the first page ran in this one.
    EXPECT_EQ(r["warnings"], json::array()) << r.dump();
    EXPECT_EQ(r["errors"], json::array()) << r.dump();
    EXPECT_EQ(r["listenerReads"], 0);
    // The messages the first page left waiting were not this page's to take, under any id.
    EXPECT_EQ(r["held"], std::string(n.mode) == "bridge" ? 20 : 0);
    EXPECT_EQ(r["fetched"], json::array());

    app.terminate();
    EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  }
}

}  // namespace
}  // namespace orvel::e2e
