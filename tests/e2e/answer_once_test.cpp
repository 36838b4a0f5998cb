// A call whose bridge request reached the shell is answered once, with its own answer, however the
// request ends: the page's resend of it gets that answer and never runs it again.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "harness/app_process.h"
#include "harness/run_page.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using nlohmann::json;

std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The front end's answers to the navigations that do not commit: no content, a download, and one
// slow enough for the page to stop it first.
void serve_leaves(LoopbackServer& server) {
  server.route("/nothing", [](const HttpRequest&) { return HttpResponse{.status = 204}; });
  server.route("/file.bin", [](const HttpRequest&) {
    return HttpResponse{.content_type = "application/octet-stream",
                        .body = std::string(4096, 'x'),
                        .headers = {{"Content-Disposition", "attachment; filename=\"file.bin\""}}};
  });
  server.route("/slow", [](const HttpRequest&) {
    // The page stops the navigation before this answers; the answer goes nowhere.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return HttpResponse{.status = 204};
  });
}

// Each way a request can fail after it reached the shell, with 20 calls under way: every call gets
// its own answer (values, a failure, raw bytes, a channel stream with queued messages), and every
// command started once.
TEST(AnswerOnce, EveryCallWhoseRequestFailsGetsItsOwnAnswerAndRunsOnce) {
  for (const char* how : {"204-link", "204-location", "download-link", "download-location",
                          "stop-at-once", "stop-later", "data-url", "page-drops"}) {
    SCOPED_TRACE(how);
    const json r = run_page("answer_once.html",
                            {.serve_more = serve_leaves, .query = "how=" + std::string(how)});
    ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
    EXPECT_EQ(r["url"], "/dashboard/");  // nothing committed
    EXPECT_GT(r["resends"], 0) << "no request failed: " << r.dump();
    EXPECT_EQ(r["runs"], 17) << r.dump();
    EXPECT_EQ(r["fails"], json({{"error", "run 1 failed"}}));
    EXPECT_EQ(r["raw"], true) << r.dump();
    EXPECT_EQ(r["sent"], json({{"ok", 40}}));
    EXPECT_EQ(r["streamed"], 41);  // 40 messages and the end notice
    EXPECT_EQ(r["streamIntact"], true);
    EXPECT_EQ(r["resent"], false);
    EXPECT_EQ(r["settled"], 0);
    EXPECT_EQ(r["started"],
              json({{"run0", 1}, {"run16", 1}, {"fails", 1}, {"raw", 1}, {"stream", 1}}));
    EXPECT_EQ(r["startedRuns"], 17);
  }
}

// Calls whose raw answers are larger than the answers the shell keeps for resends, or fill that
// room together, cut by a navigation that gets 204: each resend waits for its call and gets its
// whole answer, and each call runs once. A resend that comes only after such an answer (the page
// dropped the response it had) finds it gone: it gets the refusal, and the call does not run again.
TEST(AnswerOnce, ALargeAnswerCutByANavigationReachesItsResend) {
  struct Case {
    std::uint64_t size;
    int count;
    std::string how;
    int intact;
  };
  const std::string refusal =
      "error: the call was already received over the bridge and is not run again";
  for (const Case& c :
       {Case{std::uint64_t{100} << 20, 1, "204", 1}, Case{std::uint64_t{16} << 20, 20, "204", 20},
        Case{std::uint64_t{100} << 20, 1, "drops", 0}}) {
    SCOPED_TRACE(std::to_string(c.size) + " x " + std::to_string(c.count) + " " + c.how);
    const json r = run_page("answer_large.html",
                            {.serve_more = serve_leaves,
                             .query = "size=" + std::to_string(c.size) +
                                      "&count=" + std::to_string(c.count) + "&how=" + c.how,
                             .report_within = std::chrono::seconds(180)});
    ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
    EXPECT_EQ(r["url"], "/dashboard/");  // nothing committed
    EXPECT_GE(r["resends"], c.count) << "a request was not cut: " << r.dump();
    EXPECT_EQ(r["intact"], c.intact) << r.dump();
    EXPECT_EQ(r["faults"], json(std::vector<std::string>(c.count - c.intact, refusal)));
    EXPECT_EQ(r["runs"], c.count);
    EXPECT_EQ(r["settled"], 0);
    std::cout << c.count << " x " << c.size << " bytes (" << c.how << "), resent: " << r["seconds"]
              << " s\n";
  }
}

// Requests without the invoke key never count as calls: more of them than the shell remembers calls
// do not push a real call out, and its resend still gets its answer without a second run.
TEST(AnswerOnce, AFloodOfWrongKeysDoesNotLetAResentCallRunTwice) {
  const json r = run_page("wrong_key_flood.html", {.query = "flood=70000"});
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  EXPECT_EQ(r["refused"], 70000);  // each one a failed load
  EXPECT_EQ(r["floodRuns"], 0);
  EXPECT_EQ(r["answer"], json({{"ok", 1}})) << r.dump();
  EXPECT_EQ(r["runs"], 1);
  std::cout << "flood of 70000 wrong keys: " << r["seconds"] << " s\n";
}

// A dialog or menu pop-up asked in the same task as a navigation to another origin, on either
// road, reaches the shell before the navigation's first policy decision, while its document is
// still current: it may show for that instant, but it closes when the navigation commits and ends
// its document, so none stays over the next page. A file dialog closed so picks nothing (that a
// pick completing after the end admits nothing is a unit test of the dialog set).
TEST(AnswerOnce, ADialogAskedAsThePageLeavesForAnotherOriginDoesNotStayOverTheNextPage) {
  using namespace std::chrono_literals;
  for (const char* road : {"bridge", "message"}) {
    for (const char* dialog : {"message", "open", "menu"}) {
      SCOPED_TRACE(std::string(road) + " " + dialog);
      LoopbackServer server;
      const std::string other = "http://localhost:" + std::to_string(server.port());
      server.serve_page("/dashboard/", "dialog_leaving.html");
      server.serve_page("/next.html", "dialog_next.html");
      server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
      const std::string next = other + "/next.html?report=" + server.url("/report");
      AppProcess app(
          {.frontend_url = server.url("/dashboard/?road=" + std::string(road) +
                                      "&dialog=" + dialog + "&next=" + percent_encoded(next))});
      const auto report = server.wait_for("/report", 60s);
      ASSERT_TRUE(report) << app.stderr_text();
      EXPECT_EQ(json::parse(report->body), json({{"settled", 0}, {"origin", other}}));
      // The next page has loaded and run. Once the program has taken every event before now, a
      // dialog still open is mapped.
      XDisplay display;
      const auto window = display.wait_for_window(app.pid(), 20s, [](const XWindowInfo& found) {
        return !found.title.empty() && found.title != "Asked while leaving";
      });
      ASSERT_TRUE(window) << app.stderr_text();
      ASSERT_TRUE(display.handled(window->id, 10s)) << app.stderr_text();
      EXPECT_FALSE(display.wait_for_window(app.pid(), 100ms, "Asked while leaving"))
          << app.stderr_text();
      EXPECT_TRUE(display.popups().empty()) << app.stderr_text();
      app.terminate();
      EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
    }
  }
}

}  // namespace
}  // namespace orvel::e2e
