#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/app_process.h"
#include "harness/download_files.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kFloodSize = 200;

// A page's own downloads, many of them, with no user in sight.
struct Flood {
  const char* name;
  const char* how;  // as pages/download_flood.html reads it
  bool site_named;  // whether the first dialog names the front end (a data: address names none)
  bool served;      // whether the downloads are requests to the front end
};

constexpr Flood kFloods[] = {
    {"Frames", "frames", true, true},
    {"TimerOfBlobs", "timer", true, false},
    {"TimerOfDataAddresses", "data", false, false},
    {"Location", "location", true, true},
};

class DownloadFlood : public ::testing::TestWithParam<Flood> {};

// A page that starts downloads on its own gets one save dialog; the rest are dropped without a
// dialog or a file. A download the user then starts with a click gets its dialog.
TEST_P(DownloadFlood, GivesOneDialogAndTheUsersClickStillGetsItsOwn) {
  const Flood& flood = GetParam();
  LoopbackServer front;
  LoopbackServer other;
  front.serve_page("/dashboard/", "download_flood.html");
  for (const char* path : {"/flood/ready", "/flood/started"}) {
    front.route(path, [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  }
  const auto attachment = [](const char* name) {
    return [name](const HttpRequest&) {
      HttpResponse out{.content_type = "text/plain", .body = std::string("content of ") + name};
      out.headers.emplace_back("Content-Disposition",
                               std::string("attachment; filename=\"") + name + "\"");
      return out;
    };
  };
  front.route("/flood/file", attachment("flood.txt"));
  other.route("/clicked.txt", attachment("clicked.txt"));
  const std::string front_origin = "http://127.0.0.1:" + std::to_string(front.port());
  const std::string other_origin = "http://127.0.0.1:" + std::to_string(other.port());

  AppProcess app({.frontend_url = front.url("/dashboard/") + "?flood=" + flood.how +
                                  "&n=" + std::to_string(kFloodSize) +
                                  "&user=" + other.url("/clicked.txt")});
  ASSERT_TRUE(front.wait_for("/flood/ready", 60s)) << app.stderr_text();
  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  ASSERT_TRUE(window);

  const std::string flood_title =
      "Save a download from " + (flood.site_named ? front_origin : std::string("an unknown site"));
  const std::string user_title = "Save a download from " + other_origin;
  const auto first = display.wait_for_window(app.pid(), 60s, flood_title);
  ASSERT_TRUE(first) << "the page's first download got no dialog\n" << app.stderr_text();
  ASSERT_TRUE(front.wait_for("/flood/started", 120s)) << app.stderr_text();
  if (flood.served) {
    // The last of them has been served, so no navigation of the flood is left to cancel the
    // user's; and every frame has had its answer.
    EXPECT_TRUE(eventually([&] {
      std::size_t count = 0;
      bool last = false;
      for (const auto& request : front.requests()) {
        if (request.path != "/flood/file") continue;
        ++count;
        last = last || request.query == std::to_string(kFloodSize - 1);
      }
      return last && (flood.how != std::string_view("frames") || count == kFloodSize);
    }));
  }
  display.focus(first->id);
  display.key("Escape");
  ASSERT_TRUE(eventually([&] {
    const auto now = display.info(first->id);
    return !now || !now->mapped;
  }));

  // The dialog that follows is the one of the user's click: none of the flood waited behind the
  // first.
  std::vector<std::string> others;
  display.click(window->id, window->width / 2, window->height / 2);
  const auto user = display.wait_for_window(app.pid(), 60s, [&](const XWindowInfo& shown) {
    if (shown.id == first->id || !shown.title.starts_with("Save a download")) return false;
    if (shown.title == user_title) return true;
    others.push_back(shown.title);
    return false;
  });
  ASSERT_TRUE(user) << "the user's download got no dialog; others shown: "
                    << testing::PrintToString(others) << "\n"
                    << app.stderr_text();
  EXPECT_TRUE(others.empty()) << testing::PrintToString(others);
  display.focus(user->id);
  display.key("Escape");
  EXPECT_TRUE(eventually([&] {
    const auto now = display.info(user->id);
    return !now || !now->mapped;
  }));

  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  EXPECT_EQ(download_files(app.home(), {"flood", "clicked"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Floods, DownloadFlood, ::testing::ValuesIn(kFloods),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvel::e2e
