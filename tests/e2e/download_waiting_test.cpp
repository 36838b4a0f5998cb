#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/app_process.h"
#include "harness/download_files.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// More downloads than the engine opens connections to one server at once.
constexpr int kDownloads = 20;

// Downloads waiting for the user cost the page nothing: each one's request reaches the server, and
// so does the page's own fetch after each, while the first dialog is still open.
TEST(DownloadWaiting, DownloadsWaitingForTheUserHoldNoConnectionOfThePage) {
  LoopbackServer server;
  server.serve_page("/dashboard/", "download_waiting.html");
  for (const char* path : {"/waiting/ready", "/waiting/fetched"}) {
    server.route(path, [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  }
  server.route("/waiting/file", [](const HttpRequest& request) {
    HttpResponse out{.content_type = "text/plain", .body = "file " + request.query};
    out.headers.emplace_back("Content-Disposition",
                             "attachment; filename=\"waiting-" + request.query + ".txt\"");
    return out;
  });
  AppProcess app({.frontend_url = server.url("/dashboard/")});
  ASSERT_TRUE(server.wait_for("/waiting/ready", 60s)) << app.stderr_text();
  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  ASSERT_TRUE(window);
  const std::string title =
      "Save a download from http://127.0.0.1:" + std::to_string(server.port());

  std::optional<XWindowInfo> dialog;
  for (int n = 1; n <= kDownloads; ++n) {
    SCOPED_TRACE("download " + std::to_string(n));
    display.click(window->id, 10, 10);
    const auto requested = server.wait_for("/waiting/file", 30s);
    ASSERT_TRUE(requested) << "the download's request never reached the server";
    EXPECT_EQ(requested->query, std::to_string(n));
    const auto fetched = server.wait_for("/waiting/fetched", 30s);
    ASSERT_TRUE(fetched) << "the page's own fetch never reached the server";
    EXPECT_EQ(fetched->query, std::to_string(n));
    if (!dialog) {
      // The first one's dialog stays open, out of the way of the clicks.
      dialog = display.wait_for_window(app.pid(), 60s, title);
      ASSERT_TRUE(dialog) << app.stderr_text();
      display.move_window(dialog->id, window->width, window->height);
    }
  }

  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  // None was saved: the staged files went with the program.
  EXPECT_EQ(download_files(app.home(), {"waiting"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvel::e2e
