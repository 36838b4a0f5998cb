#include <gtest/gtest.h>
#include <signal.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/process_tree.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace stdfs = std::filesystem;

std::string file_text(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Kills the shell's web processes as a crash or the memory killer would; false when there is none.
bool kill_web_processes(pid_t app) {
  const auto processes = web_processes_of(app);
  for (const pid_t pid : processes) ::kill(pid, SIGKILL);
  return !processes.empty();
}

// Waits until the shell's standard error holds `text`.
bool wait_for_stderr(const AppProcess& app, const std::string& text,
                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (app.stderr_text().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The shell on a front end whose page reports each load, numbered by the server.
struct WebProcessPage {
  LoopbackServer server;
  std::mutex mutex;
  int loads = 0;
  std::optional<AppProcess> app;

  WebProcessPage() {
    const std::string page = file_text(stdfs::path(ORVEL_E2E_PAGES) / "web_process.html");
    server.route("/dashboard/", [this, page](const HttpRequest&) {
      std::lock_guard lock(mutex);
      std::string body = page;
      body.replace(body.find("__LOAD__"), 8, std::to_string(++loads));
      // Every load is a request of its own, never an answer from the engine's cache.
      return HttpResponse{.body = body, .headers = {{"Cache-Control", "no-store"}}};
    });
    server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
    app.emplace(AppProcess::Options{.frontend_url = server.url("/dashboard/")});
  }
  // The next load's report.
  json report() {
    const auto report = server.wait_for("/report", 60s);
    EXPECT_TRUE(report) << app->stderr_text();
    return report ? json::parse(report->body) : json();
  }
  int front_end_requests() const {
    int count = 0;
    for (const auto& request : server.requests()) count += request.path == "/dashboard/";
    return count;
  }
};

json answered(int load) {
  return {{"load", load}, {"version", {{"ok", "1.0.0"}}}, {"echo", {{"ok", {{"load", load}}}}}};
}

TEST(WebProcess, AfterItsWebProcessIsKilledThePageComesBackAndItsCallsAreAnswered) {
  WebProcessPage page;
  json first = page.report();
  EXPECT_TRUE(first["listening"].contains("ok")) << first;
  first.erase("listening");
  EXPECT_EQ(first, answered(1));

  ASSERT_TRUE(kill_web_processes(page.app->pid()));
  // The front end is requested again, as start-up loads it, and its calls are answered.
  EXPECT_EQ(page.report(), answered(2));
  EXPECT_NE(page.app->stderr_text().find(
                "the web process of web view `main` crashed; loading the front end again\n"),
            std::string::npos)
      << page.app->stderr_text();

  // The dead document's close-request listener went with it: the window closes.
  XDisplay display;
  const auto window = display.wait_for_window(page.app->pid(), 30s);
  ASSERT_TRUE(window);
  display.request_close(window->id);
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.app->stderr_text();
}

TEST(WebProcess, AThirdEndWithinAMinuteShowsAnExplanationWhoseLinkBringsTheFrontEndBack) {
  WebProcessPage page;
  ASSERT_EQ(page.report()["load"], 1);
  const auto started = std::chrono::steady_clock::now();
  // Two ends: each time the front end is requested again.
  for (int load = 2; load <= 3; ++load) {
    ASSERT_TRUE(kill_web_processes(page.app->pid()));
    ASSERT_EQ(page.report()["load"], load) << page.app->stderr_text();
  }
  ASSERT_TRUE(kill_web_processes(page.app->pid()));
  ASSERT_TRUE(wait_for_stderr(*page.app, "showing a page that explains and offers a reload\n", 30s))
      << page.app->stderr_text();
  ASSERT_LT(std::chrono::steady_clock::now() - started, 60s) << "the three ends took too long";

  // The explanation page is shown, not the front end: its one link, reached with the keyboard,
  // loads the front end, and that is the next request of it.
  XDisplay display;
  const auto window = display.wait_for_window(page.app->pid(), 30s);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->title, "Orvel");
  const int requests_before = page.front_end_requests();
  EXPECT_EQ(requests_before, 3);
  const auto report = [&] {
    // The page may still be loading: press until the link has been followed.
    for (int tries = 0; tries < 20; ++tries) {
      display.focus(window->id);
      display.key("Tab");
      display.key("Return");
      if (auto got = page.server.wait_for("/report", 3s)) return json::parse(got->body);
    }
    return json();
  }();
  EXPECT_EQ(report, answered(4)) << page.app->stderr_text();

  page.app->terminate();
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.app->stderr_text();
}

}  // namespace
}  // namespace orvel::e2e
