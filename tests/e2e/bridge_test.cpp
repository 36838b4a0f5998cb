/*
 * Checks the bridge end to end through the test build. The first two tests load bridge.html
 * through run_page and compare its JSON report with the expected answers, refusal messages and
 * property descriptors of the page's internals. The third starts the app itself against a loopback
 * server, samples the shell's resident memory when the page requests "/ready" and "/report", and
 * checks the outcomes of 5000 wrong-key requests, the memory growth between the two samples and
 * the size and content of the shell's stderr.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <string>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/run_page.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The resident memory of a process, in MiB.
double resident_mib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmRSS is in kB and stod stops at " kB": "VmRSS:   20480 kB" gives 20480 / 1024 = 20 MiB.
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
  }
  // A process without a readable status file, or one without the line, reads as 0.
  return 0;
}

TEST(Bridge, ThePageCallsCommandsAndGetsTheirAnswersAndRefusals) {
  const json r = run_page("bridge.html");
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  EXPECT_EQ(r["isWevra"], true);
  EXPECT_EQ(r["version"], json({{"ok", "1.0.0"}}));
  EXPECT_EQ(r["name"], json({{"ok", "Orvel"}}));
  EXPECT_EQ(r["identifier"], json({{"ok", "fr.orvel.dashboard"}}));
  EXPECT_EQ(r["bundleType"], json({{"ok", "nsis"}}));
  EXPECT_EQ(r["confirm"], json({{"error", "Command plugin:dialog|confirm not allowed by ACL"}}));
  EXPECT_EQ(r["tray"], json({{"error", "plugin tray not found"}}));
  EXPECT_EQ(r["listener"], json({{"error", "Command register_listener not found"}}));
  EXPECT_EQ(r["ownCommand"], json({{"error", "Command my_command not found"}}));
  EXPECT_EQ(r["bytesArgs"], json({{"error",
                                   "invalid args `rgba` for command `new`: command new expected a "
                                   "value for key rgba but the IPC "
                                   "call used a bytes payload"}}));
  EXPECT_EQ(r["image"]["rgba"], json({{"ok", {1, 2, 3, 4}}}));
  EXPECT_EQ(r["image"]["size"], json({{"ok", {{"width", 1}, {"height", 1}}}}));
  EXPECT_EQ(r["image"]["close"], json({{"ok", nullptr}}));
  // The expected message names the resource id the page reported, so the id comes from the report.
  EXPECT_EQ(
      r["image"]["again"],
      json({{"error", "The resource id " + std::to_string(r["image"]["rid"].get<std::uint32_t>()) +
                          " is invalid."}}));
  EXPECT_EQ(
      r["badArgs"],
      json({{"error",
             "invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"}}));
  const json asset_errors = json::array(
      {{{"status", 500}, {"text", "asset not found: index.html"}, {"type", "text/plain"}},
       {{"status", 500}, {"text", "asset not found: js/app.js"}, {"type", "text/plain"}},
       {{"status", 500}, {"text", "asset not found: a b"}, {"type", "text/plain"}}});
  EXPECT_EQ(r["assets"], asset_errors);
  // All 400 calls got their right answers and left no callbacks registered.
  EXPECT_EQ(r["many"], json({{"count", 400}, {"right", true}, {"leftoverCallbacks", 0}}));
}

TEST(Bridge, TheInternalsObjectAsThePageSeesIt) {
  const json r = run_page("bridge.html");
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  // Each function member below must be a function that cannot be written, enumerated or redefined.
  const json read_only = {{"writable", false}, {"enumerable", false}, {"configurable", false}};
  for (const char* name : {"invoke", "transformCallback", "unregisterCallback", "runCallback",
                           "convertFileSrc", "ipc", "postMessage"}) {
    json expected = read_only;
    expected["type"] = "function";
    EXPECT_EQ(r["members"][name], expected) << name;
  }
  EXPECT_EQ(r["members"]["metadata"]["writable"], false);
  EXPECT_EQ(r["members"]["callbacks"]["configurable"], false);
  EXPECT_EQ(
      r["members"]["plugins"],
      json({{"writable", true}, {"enumerable", true}, {"configurable", true}, {"type", "object"}}));
  // Of the members, only "plugins" shows up when the page lists the object's keys.
  EXPECT_EQ(r["keys"], json::array({"plugins"}));
  EXPECT_EQ(r["windowFlags"]["isWevra"], json({{"writable", false},
                                               {"enumerable", false},
                                               {"configurable", false},
                                               {"type", "boolean"}}));
  EXPECT_EQ(r["metadata"], json({{"currentWindow", {{"label", "main"}}},
                                 {"currentWebview", {{"label", "main"}}}}));
  // The engine's local schemes are custom schemes at localhost.
  EXPECT_EQ(r["convertFileSrc"], "asset://localhost/C%3A%5CUsers%5Ca%20b%5Cx.png");
  EXPECT_EQ(r["convertIpc"], "ipc://localhost/plugin%3Adialog%7Cmessage");
  // Values the page read after its assignments to the object: both still hold.
  EXPECT_EQ(r["afterAssign"], json({{"invoke", "function"}, {"isWevra", true}}));
}

// Requests with a wrong key end as failed loads, so that neither the shell nor the engine keeps
// them; the memory target itself is the engine bench's (orvel_bridge_bench). The bound here is
// generous: kept, the requests took about 60 MiB.
TEST(Bridge, WrongKeyRequestsEndAsFailedLoadsAndTheShellGoesOnAnswering) {
  constexpr int kRequests = 5000;
  LoopbackServer server;
  server.serve_page("/dashboard/", "wrong_key.html");
  // Atomic: the test writes it after starting the app, and the route handlers read it.
  std::atomic<pid_t> shell = 0;
  double before = 0;
  double after = 0;
  server.route("/ready", [&](const HttpRequest&) {
    // The baseline is sampled when the page says it is ready, after its warm-up requests.
    before = resident_mib(shell);
    return HttpResponse{.body = "ok"};
  });
  server.route("/report", [&](const HttpRequest&) {
    after = resident_mib(shell);
    return HttpResponse{.body = "ok"};
  });
  AppProcess app({.frontend_url = server.url("/dashboard/?count=" + std::to_string(kRequests))});
  shell = app.pid();
  const auto ready = server.wait_for("/ready", 60s);
  ASSERT_TRUE(ready) << app.stderr_text();
  // The warm-up of 200 wrong-key requests each failed as a TypeError before the baseline was
  // taken.
  EXPECT_EQ(json::parse(ready->body)["warm"], json({{"TypeError", 200}}));
  const auto report = server.wait_for("/report", 120s);
  ASSERT_TRUE(report) << app.stderr_text();
  const json r = json::parse(report->body);
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  // Every one has ended, as a load that failed: no answer, nothing about the key.
  EXPECT_EQ(r["outcomes"], json({{"TypeError", kRequests}}));
  EXPECT_EQ(r["version"], "1.0.0");
  // Growth across the 5000 requests must stay under 24 MiB.
  EXPECT_LT(after - before, 24.0) << "from " << before << " MiB to " << after << " MiB";

  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  // The first request's line, then counts (tests/e2e/wrong_key_test.cpp adds them up).
  const std::string err = app.stderr_text();
  // The first refusal logs one full line: the expected key hidden, the received key shortened with
  // its byte count, and the command.
  EXPECT_NE(err.find("__WEVRA_INVOKE_KEY__ expected <hidden> but received a-wrong-key-0000... (20 "
                     "bytes) for plugin:app|version from "),
            std::string::npos)
      << err;
  // Under 16 KiB in all, so the 5000 refusals cannot each have logged a full line.
  EXPECT_LT(err.size(), 16u * 1024) << err;
}

}  // namespace
}  // namespace orvel::e2e
