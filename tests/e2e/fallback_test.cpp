#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/page_policies.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct PageRun {
  json report;
  std::string stderr_text;
};

// Starts the shell on `server`'s front end and waits for a report on `reporter`.
PageRun run_until_report(LoopbackServer& server, LoopbackServer& reporter) {
  reporter.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app({.frontend_url = server.url("/dashboard/")});
  const auto report = reporter.wait_for("/report", 60s);
  EXPECT_TRUE(report) << app.stderr_text();
  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  return PageRun{report ? json::parse(report->body) : json(), app.stderr_text()};
}

TEST(Fallback, ABlockedBridgeFallsBackToMessagesAnsweredByScripts) {
  LoopbackServer server;
  server.serve_page("/dashboard/", "fallback.html", kBlockingPolicy);
  server.serve_page("/dashboard/frame.html", "fallback_frame.html");
  const PageRun run = run_until_report(server, server);
  const json& r = run.report;
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  ASSERT_TRUE(r["keyFound"].get<bool>());
  EXPECT_EQ(r["evalBlocked"], true);

  // The web-view layer's window.ipc: fixed, with one member that cannot be replaced.
  EXPECT_EQ(r["ipc"], json({{"type", "function"},
                            {"keys", {"postMessage"}},
                            {"writable", false},
                            {"enumerable", false},
                            {"configurable", false},
                            {"extensible", false},
                            {"afterAssign", {"function", false}}}));

  // The first call warns, switches and is sent again as a message; it and later calls answer.
  EXPECT_EQ(r["version"], json({{"ok", "1.0.0"}}));
  ASSERT_EQ(r["warnings"].size(), 1u) << r["warnings"];
  EXPECT_TRUE(r["warnings"][0].get<std::string>().starts_with(
      "IPC custom protocol failed, Wevra will now use the postMessage interface instead | "))
      << r["warnings"];
  EXPECT_GT(r["echo"]["bytes"].get<int>(), 10240);
  EXPECT_EQ(r["echo"]["intact"], true);
  EXPECT_EQ(r["bytes"], json({{"ok", {{"kind", "Array"}, {"value", {0, 131, 6, 137, 12}}}}}));
  EXPECT_EQ(r["refused"], json({{"error", "Command plugin:dialog|confirm not allowed by ACL"}}));
  EXPECT_EQ(r["fetchUnknown"], json({{"error", "data not found"}}));
  EXPECT_EQ(r["sent"], json({{"ok", 1}}));
  EXPECT_EQ(r["channel"],
            json::array({{{"index", 0}, {"kind", "Array"}, {"length", 2000}, {"intact", true}},
                         {{"end", true}, {"index", 1}}}));

  // Written by hand: a wrong key gets no answer, only the shell's line; an unreadable text gets a
  // console error and nothing else; a text that is not a string nothing at all. Shown once a good
  // message posted after them has been answered.
  EXPECT_EQ(r["later"], json({{"ok", {{"kind", "string"}, {"value", "1.0.0"}}}}));
  EXPECT_EQ(r["wrongKey"], json::array());
  EXPECT_NE(
      run.stderr_text.find("__WEVRA_INVOKE_KEY__ expected <hidden> but received wrong-key for "),
      std::string::npos)
      << run.stderr_text;
  EXPECT_EQ(r["unreadable"],
            json({{"errors", {"JSON error: EOF while parsing an object at line 1 column 1"}},
                  {"callbacksUsed", 1}}));
  EXPECT_EQ(r["openBytes"], json({{"ok", {{"kind", "ArrayBuffer"}, {"bytes", {0, 131, 6}}}}}));
  EXPECT_EQ(r["arrayForm"], json({{"ok", "Orvel"}}));

  // The child frame reaches window.ipc of the top document but cannot post as that document; the
  // same text posted by the top document is answered, once.
  EXPECT_EQ(r["frame"]["thrown"], "window.ipc belongs to another document");
  EXPECT_EQ(r["frame"]["ownIpc"], "undefined");
  EXPECT_EQ(r["frame"]["internals"], "undefined");
  EXPECT_EQ(r["frame"]["after"], json({{"ok", {{"kind", "string"}, {"value", "Orvel"}}}}));
  EXPECT_EQ(r["frame"]["answers"], json::array({"1.0.0"}));
}

TEST(Fallback, APageOfAnotherOriginIsRefusedAsRemote) {
  LoopbackServer frontend;
  LoopbackServer other;  // another port: another origin
  other.serve_page("/remote.html", "fallback_remote.html", kBlockingPolicy);
  frontend.route("/dashboard/", [&](const HttpRequest&) {
    return HttpResponse{
        .status = 302, .body = "", .headers = {{"Location", other.url("/remote.html")}}};
  });
  const PageRun run = run_until_report(frontend, other);
  const json& r = run.report;
  EXPECT_EQ(r["origin"], other.url(""));
  EXPECT_EQ(r["version"], json({{"error", "Command plugin:app|version not allowed by ACL"}}));
  EXPECT_EQ(r["warnings"],
            json::array({"IPC custom protocol failed, Wevra will now use the postMessage interface "
                         "instead"}));
}

}  // namespace
}  // namespace orvel::e2e
