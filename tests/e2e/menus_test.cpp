#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The shell on tests/e2e/pages/menus.html in one of its modes, its window, and the menu ids the
// page's handler channel heard.
struct MenusPage {
  LoopbackServer server;
  std::unique_ptr<AppProcess> app;
  XDisplay display;
  std::optional<XWindowInfo> window;
  json ready;
  int bar_height = 0;  // the menu bar above the web view

  explicit MenusPage(const std::string& mode) {
    server.serve_page("/dashboard/", "menus.html");
    for (const char* path : {"/ready", "/log"})
      server.route(path, [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
    app = std::make_unique<AppProcess>(
        AppProcess::Options{.frontend_url = server.url("/dashboard/?mode=" + mode)});
    window = display.wait_for_window(app->pid(), 30s, "Orvel");
    if (const auto report = server.wait_for("/ready", 60s)) ready = json::parse(report->body);
    if (window && ready.contains("innerHeight"))
      bar_height = window->height - ready["innerHeight"].get<int>();
  }

  [[nodiscard]] std::string trouble() const { return ready.dump() + "\n" + app->stderr_text(); }
  // GTK complained of nothing the menus did.
  [[nodiscard]] bool gtk_quiet() const {
    const std::string text = app->stderr_text();
    return text.find("Gtk-WARNING") == std::string::npos &&
           text.find("Gtk-CRITICAL") == std::string::npos &&
           text.find("GLib-GObject-CRITICAL") == std::string::npos;
  }

  // The next menu id the page heard.
  [[nodiscard]] json heard(std::chrono::milliseconds timeout = 20s) {
    const auto posted = server.wait_for("/log", timeout);
    return posted ? json::parse(posted->body) : json();
  }

  // Opens the bar's first menu with a click and gives its window. A bar just made takes its place
  // in the window only at the toolkit's next layout, which nothing outside shows: a click that
  // comes before falls on no widget, and once the shell has taken it without showing a menu, the
  // click is given again.
  [[nodiscard]] std::optional<XWindowInfo> open_first_menu() {
    if (!display.wait_for_popups(0, 10s)) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
      display.click(window->id, 12, bar_height / 2);
      if (!display.handled(window->id, 10s)) return std::nullopt;
      if (const auto shown = display.popups(); shown.size() == 1) return shown.front();
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
  }

  // Clicks the `index`th of `count` items of equal height in an open menu.
  void click_item(const XWindowInfo& menu, int index, int count) {
    display.click(menu.id, menu.width / 2, menu.height * (2 * index + 1) / (2 * count));
  }
};

TEST(Menus, WindowMenuItemsReachTheHandlerChannel) {
  MenusPage page("bar");
  ASSERT_TRUE(page.window) << page.trouble();
  ASSERT_EQ(page.ready["previous"], nullptr) << page.trouble();
  ASSERT_GT(page.bar_height, 10) << page.trouble();

  // Actions > Plain.
  auto actions = page.open_first_menu();
  ASSERT_TRUE(actions) << page.trouble();
  page.click_item(*actions, 0, 3);
  EXPECT_EQ(page.heard(), json({{"id", "plain"}})) << page.trouble();

  // Actions > Check: checked before the page hears of it.
  actions = page.open_first_menu();
  ASSERT_TRUE(actions) << page.trouble();
  page.click_item(*actions, 1, 3);
  EXPECT_EQ(page.heard(), json({{"id", "check"}, {"checked", true}})) << page.trouble();

  // Actions > More > Nested: the submenu opens beside its item.
  actions = page.open_first_menu();
  ASSERT_TRUE(actions) << page.trouble();
  page.click_item(*actions, 2, 3);
  const auto both = page.display.wait_for_popups(2, 10s);
  ASSERT_TRUE(both) << page.trouble();
  const XWindowInfo& nested = both->front().x == actions->x ? both->back() : both->front();
  EXPECT_GT(nested.x, actions->x);
  page.click_item(nested, 0, 1);
  EXPECT_EQ(page.heard(), json({{"id", "nested"}})) << page.trouble();

  // The check item's accelerator, with the menus closed, unchecks it again.
  ASSERT_TRUE(page.display.wait_for_popups(0, 10s));
  page.display.focus(page.window->id);
  page.display.key("k", XDisplay::ctrl | XDisplay::shift);
  EXPECT_EQ(page.heard(), json({{"id", "check"}, {"checked", false}})) << page.trouble();

  EXPECT_TRUE(page.gtk_quiet()) << page.trouble();
  page.app->terminate();
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.trouble();
}

TEST(Menus, APopUpOpensAtItsPhysicalPositionAndEscapeClosesItWithoutAChoice) {
  MenusPage page("popup");
  ASSERT_TRUE(page.window) << page.trouble();
  EXPECT_EQ(page.ready["popup"], json({{"ok", nullptr}})) << page.trouble();
  EXPECT_EQ(page.ready["nowhere"], json({{"ok", nullptr}})) << page.trouble();
  ASSERT_GT(page.bar_height, 10) << page.trouble();

  const auto shown = page.display.wait_for_popups(1, 10s);
  ASSERT_TRUE(shown) << page.trouble();
  // Its top-left corner is at (120, 80) of the client area, which starts below the menu bar.
  EXPECT_EQ(shown->front().x, page.window->x + 120);
  EXPECT_EQ(shown->front().y, page.window->y + page.bar_height + 80);

  page.display.key("Escape");
  EXPECT_TRUE(page.display.wait_for_popups(0, 10s)) << page.trouble();
  // Nothing was chosen: the next thing the page hears is the bar's check item, picked later by
  // its accelerator.
  page.display.focus(page.window->id);
  page.display.key("k", XDisplay::ctrl | XDisplay::shift);
  EXPECT_EQ(page.heard(), json({{"id", "check"}, {"checked", true}})) << page.trouble();

  EXPECT_TRUE(page.gtk_quiet()) << page.trouble();
  page.app->terminate();
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.trouble();
}

TEST(Menus, TheDefaultMenusCopyPutsTheSelectionOnTheClipboard) {
  MenusPage page("default");
  ASSERT_TRUE(page.window) << page.trouble();
  EXPECT_EQ(page.ready["previous"], nullptr) << page.trouble();
  // The second install answers the first: the same menu, under a new resource id.
  ASSERT_TRUE(page.ready["again"]["ok"].is_array()) << page.trouble();
  EXPECT_EQ(page.ready["again"]["ok"].size(), 2u);
  EXPECT_EQ(page.ready["selected"], "copy me please");
  ASSERT_GT(page.bar_height, 10) << page.trouble();

  // File, then the next menu to the right (Edit), into it, then its item Copy by its access key.
  const auto file = page.open_first_menu();
  ASSERT_TRUE(file) << page.trouble();
  page.display.key("Right");
  // Edit is open once the one pop-up on the screen lies right of where File was.
  const auto edit = page.display.wait_for_popups(
      1, 10s, [&](const std::vector<XWindowInfo>& shown) { return shown.front().x > file->x; });
  ASSERT_TRUE(edit) << page.trouble();
  page.display.key("Down");
  page.display.key("c");
  EXPECT_TRUE(page.display.wait_for_popups(0, 10s));
  EXPECT_EQ(page.display.clipboard_text(10s), "copy me please") << page.trouble();

  EXPECT_TRUE(page.gtk_quiet()) << page.trouble();
  page.app->terminate();
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.trouble();
}

TEST(Menus, TheDefaultMenusExitEndsTheProcessWithZero) {
  MenusPage page("default");
  ASSERT_TRUE(page.window) << page.trouble();
  const auto file = page.open_first_menu();
  ASSERT_TRUE(file) << page.trouble();
  page.click_item(*file, 1, 2);  // Close, Exit
  EXPECT_EQ(page.app->wait_exit(20s), 0) << page.trouble();
}

}  // namespace
}  // namespace orvel::e2e
