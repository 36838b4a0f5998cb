#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/app_process.h"
#include "harness/http_server.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(Media, TheFrontEndCapturesWithoutAPromptAndAnotherOriginIsRefused) {
  LoopbackServer server;
  server.serve_page("/dashboard/", "media.html");
  server.serve_page("/other.html", "media.html");
  server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  // The same server under another name is another origin: "localhost" instead of "127.0.0.1".
  const std::string other = "http://localhost:" + std::to_string(server.port()) + "/other.html";
  AppProcess app({.frontend_url = server.url("/dashboard/?next=" + other)});

  // The front end's report is read first, then the report from the page that `next` led to.
  const auto front = server.wait_for("/report", 60s);
  ASSERT_TRUE(front) << app.stderr_text();
  const json front_report = json::parse(front->body);
  EXPECT_EQ(front_report["audio"], json({{"ok", {"audio"}}})) << front_report.dump();
  EXPECT_EQ(front_report["video"], json({{"ok", {"video"}}})) << front_report.dump();
  EXPECT_EQ(front_report["microphoneState"], "granted");

  const auto foreign = server.wait_for("/report", 60s);
  ASSERT_TRUE(foreign) << app.stderr_text();
  const json foreign_report = json::parse(foreign->body);
  EXPECT_EQ(foreign_report["origin"], "http://localhost:" + std::to_string(server.port()));
  EXPECT_EQ(foreign_report["audio"], json({{"error", "NotAllowedError"}})) << foreign_report.dump();
  EXPECT_EQ(foreign_report["video"], json({{"error", "NotAllowedError"}})) << foreign_report.dump();
  // Any permission state but "granted" passes here.
  EXPECT_NE(foreign_report["microphoneState"], "granted");

  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
}

}  // namespace
}  // namespace orvel::e2e
