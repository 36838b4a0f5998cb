#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>

#include "harness/app_process.h"
#include "harness/drag_files.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

// The shell on tests/e2e/pages/events.html in one of its modes, its window, and what the page's
// handlers heard.
struct EventsPage {
  LoopbackServer server;
  std::unique_ptr<AppProcess> app;
  XDisplay display;
  std::optional<XWindowInfo> window;
  std::vector<json> heard;  // {"tag", "event"} in the order the page posted them

  explicit EventsPage(const std::string& mode) {
    server.serve_page("/dashboard/", "events.html");
    for (const char* path : {"/ready", "/log"})
      server.route(path, [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
    app = std::make_unique<AppProcess>(
        AppProcess::Options{.frontend_url = server.url("/dashboard/?mode=" + mode)});
    window = display.wait_for_window(app->pid(), 30s, "Orvel");
  }

  [[nodiscard]] json ready() {
    const auto report = server.wait_for("/ready", 60s);
    if (!report) return {{"timedOut", true}, {"stderr", app->stderr_text()}};
    return json::parse(report->body);
  }
  // The first event with `tag` the page heard, waiting for it when it has not come yet.
  [[nodiscard]] std::optional<json> wait_tag(const std::string& tag,
                                             std::chrono::milliseconds timeout = 20s) {
    return wait_event(
        tag, [](const json&) { return true; }, timeout);
  }
  // The first event with `tag` that `wanted` accepts, reading the page's posts until it comes.
  template <class Wanted>
  [[nodiscard]] std::optional<json> wait_event(const std::string& tag, Wanted wanted,
                                               std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (const auto& entry : heard) {
        if (entry["tag"] == tag && wanted(entry["event"])) return entry["event"];
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      if (auto posted = server.wait_for("/log", left)) heard.push_back(json::parse(posted->body));
    }
  }
  [[nodiscard]] std::vector<json> all_tagged(const std::string& tag) const {
    std::vector<json> out;
    for (const auto& entry : heard) {
      if (entry["tag"] == tag) out.push_back(entry["event"]);
    }
    return out;
  }
};

TEST(Events, ListenEmitAndTheWindowsResizeFocusAndBlur) {
  EventsPage page("window");
  ASSERT_TRUE(page.window) << page.app->stderr_text();
  const json ready = page.ready();
  // A fresh process counts from 0.
  ASSERT_EQ(ready["ids"], json({0, 1})) << ready.dump();

  // One emit reaches both listeners of the name, each with its own id.
  const auto a = page.wait_tag("a");
  const auto b = page.wait_tag("b");
  ASSERT_TRUE(a && b) << page.app->stderr_text();
  EXPECT_EQ(*a, json({{"event", "ping"}, {"payload", {{"n", 1}}}, {"id", 0}}));
  EXPECT_EQ(*b, json({{"event", "ping"}, {"payload", {{"n", 1}}}, {"id", 1}}));

  // A real resize through the X server: the new physical size reaches the "Any" listener.
  page.display.resize(page.window->id, 1000, 700);
  // Sizes on the way there may come first.
  const auto resized = page.wait_event("resize-any", [](const json& event) {
    return event["payload"] == json({{"width", 1000}, {"height", 700}});
  });
  ASSERT_TRUE(resized) << json(page.heard).dump();
  EXPECT_EQ((*resized)["event"], "wevra://resize");

  page.display.focus(page.window->id);
  const auto focus = page.wait_tag("focus");
  ASSERT_TRUE(focus) << json(page.heard).dump();
  EXPECT_EQ((*focus)["payload"], nullptr);
  page.display.focus_root();
  const auto blur = page.wait_tag("blur");
  ASSERT_TRUE(blur) << json(page.heard).dump();
  EXPECT_EQ((*blur)["event"], "wevra://blur");

  // The listener of the window's label hears none of the window's own events.
  EXPECT_TRUE(page.all_tagged("resize-label").empty()) << json(page.heard).dump();

  page.app->terminate();
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.app->stderr_text();
}

TEST(Events, AWindowListenerKeepsTheWindowOpenUntilItsDocumentIsReplaced) {
  EventsPage page("close");
  ASSERT_TRUE(page.window) << page.app->stderr_text();
  ASSERT_EQ(page.ready(), json({{"reloaded", false}}));

  page.display.request_close(page.window->id);
  const auto close = page.wait_tag("close");
  ASSERT_TRUE(close) << page.app->stderr_text();
  EXPECT_EQ(*close, json({{"event", "wevra://close-requested"}, {"payload", nullptr}, {"id", 0}}));
  // The page heard it and the window stayed: the handler reloads the page.
  ASSERT_EQ(page.ready(), json({{"reloaded", true}}));
  EXPECT_FALSE(page.app->wait_exit(0ms));
  const auto still = page.display.info(page.window->id);
  ASSERT_TRUE(still);
  EXPECT_TRUE(still->mapped);

  // The reloaded document listens to nothing; the old document's listener is gone with it.
  page.display.request_close(page.window->id);
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.app->stderr_text();
}

TEST(Events, AnAnyListenerDoesNotKeepTheWindowOpen) {
  EventsPage page("close-any");
  ASSERT_TRUE(page.window) << page.app->stderr_text();
  ASSERT_EQ(page.ready(), json::object());
  page.display.request_close(page.window->id);
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.app->stderr_text();
}

TEST(Events, FilesDraggedOntoTheWindowGiveEnterOverAndDrop) {
  const fs::path folder =
      fs::temp_directory_path() / ("orvel-drag-events-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "dragged.txt") << "dragged text";
  const std::string file = (folder / "dragged.txt").string();
  std::string page_path = file;  // as the page writes paths
  for (char& c : page_path) c = c == '/' ? '\\' : c;

  EventsPage page("drag");
  ASSERT_TRUE(page.window) << page.app->stderr_text();
  ASSERT_EQ(page.ready(), json::object());
  const json at_drop = {{"x", 600 - page.window->x}, {"y", 400 - page.window->y}};
  HeldDrag drag(600, 400, {file});
  ASSERT_TRUE(drag.holding(30s));
  // The page has heard the final position before the button is let go, however slow the
  // exchange between the two programs is.
  const auto over_target = page.wait_event(
      "over", [&](const json& event) { return event["payload"]["position"] == at_drop; });
  ASSERT_TRUE(over_target) << json(page.all_tagged("over")).dump();
  ASSERT_EQ(drag.release(), 0);

  const auto enter = page.wait_tag("enter");
  const auto over = page.wait_tag("over");
  const auto drop = page.wait_tag("drop");
  ASSERT_TRUE(enter && over && drop) << json(page.heard).dump() << page.app->stderr_text();
  EXPECT_EQ((*enter)["event"], "wevra://drag-enter");
  EXPECT_EQ((*enter)["payload"]["paths"], json({page_path}));
  EXPECT_TRUE((*enter)["payload"]["position"].contains("x"));
  EXPECT_EQ((*over)["event"], "wevra://drag-over");
  EXPECT_FALSE((*over)["payload"].contains("paths"));
  EXPECT_EQ((*drop)["event"], "wevra://drag-drop");
  EXPECT_EQ((*drop)["payload"]["paths"], json({page_path}));
  EXPECT_EQ((*drop)["payload"]["position"], at_drop);
  // The drop joined the scope before the page heard of it.
  EXPECT_EQ((*drop)["read"], json({{"ok", "dragged text"}}));
  EXPECT_TRUE(page.all_tagged("leave").empty());

  page.app->terminate();
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.app->stderr_text();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace orvel::e2e
