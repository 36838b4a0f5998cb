/*
 * Drives the shell end to end on an X server the test starts, and checks the window and web view
 * commands its page can invoke against what X itself reports. Each test builds a framebuffer or
 * virtual-output display and starts a window manager on it. It then constructs a Shell, which
 * serves the front end from a loopback server, launches the app on that display and waits for its
 * window. Commands go through the page driver only after ready() succeeds. Answers are JSON
 * objects with either an "ok" value or an "error" message, which ok, failed, size and position
 * build for whole-object comparison. Changes the window manager or web view apply later, such as
 * maximising or moving, are polled with invoke_until rather than read once.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/page_driver.h"
#include "harness/toolkit_settings.h"
#include "harness/x11_windows.h"
#include "harness/x_server.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Wraps a result the way the driver returns it, so an expected answer compares equal to the whole
// JSON object, not just its payload.
json ok(const json& value) {
  return {{"ok", value}};
}
// A failure carries only its message, e.g. failed("window not found") is {"error":"window not
// found"}.
json failed(const std::string& message) {
  return {{"error", message}};
}
// The shapes the size and position commands answer with, e.g. size(1280, 800) is
// {"width":1280,"height":800}.
json size(int width, int height) {
  return {{"width", width}, {"height", height}};
}
json position(int x, int y) {
  return {{"x", x}, {"y", y}};
}

// The shell on a display of the test's own, its page driven by the test.
struct Shell {
  // DISPLAY is always set to the test's own server, overriding any value the caller passed. The
  // constructor then waits up to 60 s for a window of the app's pid with the expected title, and
  // leaves window empty if none appears.
  Shell(const XServer& x, std::map<std::string, std::string> env = {})
      : driver(server), display(x.display()), clicks(toolkit_click_settings(x.display())) {
    env["DISPLAY"] = x.display();
    app.emplace(AppProcess::Options{.frontend_url = server.url("/dashboard/"), .env = env});
    // The click settings read once here are handed to every double_click below, so the two presses
    // are spaced as the toolkit on this display expects.
    window = display.wait_for_window(app->pid(), 60s, "Orvel");
  }
  // False when no window appeared or the page driver is not ready within 60 s; each test asserts
  // this before its first invoke.
  [[nodiscard]] bool ready() { return window && driver.wait_ready(60s); }
  json invoke(const std::string& command, const json& args = json::object()) {
    return driver.invoke(command, args);
  }

  // Declared before driver, so the server already exists when driver is constructed from it.
  LoopbackServer server;
  PageDriver driver;
  XDisplay display;
  ClickSettings clicks;
  std::optional<AppProcess> app;
  std::optional<XWindowInfo> window;
};

TEST(WindowCommands, AnswerFromTheNativeWindowUnderAWindowManager) {
  // A 3840 x 2400 screen at scale 1, where the window opens at its 1280 x 800 logical size.
  XServer x = XServer::framebuffer(3840, 2400);
  x.start_window_manager();
  Shell shell(x);
  ASSERT_TRUE(shell.ready()) << shell.app->stderr_text();

  EXPECT_EQ(shell.invoke("plugin:window|get_all_windows"), ok({"main"}));
  EXPECT_EQ(shell.invoke("plugin:webview|get_all_webviews"),
            ok({{{"window_label", "main"}, {"label", "main"}}}));
  EXPECT_EQ(shell.invoke("plugin:window|title"), ok("Orvel"));
  // A null, empty or "main" label all address the main window, while any other label fails with
  // "window not found".
  for (const json& label : {json(nullptr), json(""), json("main")}) {
    EXPECT_EQ(shell.invoke("plugin:window|inner_size", {{"label", label}}), ok(size(1280, 800)))
        << label;
  }
  EXPECT_EQ(shell.invoke("plugin:window|inner_size", {{"label", "other"}}),
            failed("window not found"));
  EXPECT_EQ(shell.invoke("plugin:webview|webview_size", {{"label", "other"}}),
            failed("webview not found"));
  EXPECT_EQ(shell.invoke("plugin:window|scale_factor"), ok(1.0));
  EXPECT_EQ(shell.invoke("plugin:webview|webview_size"), ok(size(1280, 800)));
  EXPECT_EQ(shell.invoke("plugin:webview|webview_position"), ok(position(0, 0)));
  // Focus arrives some time after the window maps, so is_focused is polled until it turns true.
  EXPECT_EQ(shell.driver.invoke_until("plugin:window|is_focused", {}, true), ok(true));
  for (const char* state : {"is_visible", "is_decorated", "is_resizable", "is_maximizable",
                            "is_minimizable", "is_closable", "is_enabled"}) {
    EXPECT_EQ(shell.invoke(std::string("plugin:window|") + state), ok(true)) << state;
  }
  for (const char* state : {"is_maximized", "is_minimized", "is_fullscreen", "is_always_on_top"}) {
    EXPECT_EQ(shell.invoke(std::string("plugin:window|") + state), ok(false)) << state;
  }
  EXPECT_EQ(shell.invoke("plugin:window|theme"), ok("light"));

  // The window manager draws a frame around the client area.
  const json inner = shell.invoke("plugin:window|inner_position")["ok"];
  const json outer = shell.invoke("plugin:window|outer_position")["ok"];
  const json outer_size = shell.invoke("plugin:window|outer_size")["ok"];
  ASSERT_TRUE(inner.is_object() && outer.is_object() && outer_size.is_object());
  // The checks allow a frame with no side border (outer x equal to inner x) but require a top
  // edge, so y and height must differ strictly.
  EXPECT_LE(outer["x"].get<int>(), inner["x"].get<int>());
  EXPECT_LT(outer["y"].get<int>(), inner["y"].get<int>());
  EXPECT_GE(outer_size["width"].get<int>(), 1280);
  EXPECT_GT(outer_size["height"].get<int>(), 800);

  // Granted keys without a command, and a command that is not granted.
  EXPECT_EQ(shell.invoke("plugin:window|activity_name"), failed("Command activity_name not found"));
  EXPECT_EQ(shell.invoke("plugin:window|scene_identifier"),
            failed("Command scene_identifier not found"));
  EXPECT_EQ(shell.invoke("plugin:webview|internal_toggle_devtools"),
            failed("Command internal_toggle_devtools not found"));
  // An unknown command fails with its bare name and "not found", while a known but ungranted one
  // fails with its plugin-qualified name and "not allowed by ACL".
  EXPECT_EQ(shell.invoke("plugin:window|start_dragging"),
            failed("Command plugin:window|start_dragging not allowed by ACL"));

  // The toggle maximises, then restores. The window manager sets the state before it resizes the
  // window, and the web view takes the new size only after a layout pass: the maximised size is the
  // first inner size that is larger than before and equal to the client area X reports.
  EXPECT_EQ(shell.invoke("plugin:window|internal_toggle_maximize"), ok(nullptr));
  // The state is polled to true first, because it changes before the window is resized.
  EXPECT_EQ(shell.driver.invoke_until("plugin:window|is_maximized", {}, true), ok(true));
  // The predicate rejects error answers. It accepts only an inner size that is larger than 1280 x
  // 800 on both axes and equals the X window's geometry, which is re-read on every poll because it
  // may still be changing.
  const json grown = shell.driver.invoke_until("plugin:window|inner_size", {}, [&](const json& o) {
    if (!o.contains("ok") || !o["ok"].is_object()) return false;
    const auto x_window = shell.display.info(shell.window->id);
    return x_window && o["ok"].value("width", 0) > 1280 && o["ok"].value("height", 0) > 800 &&
           o["ok"] == size(x_window->width, x_window->height);
  });
  // Read again after polling, so the assert compares against the geometry X holds now.
  const auto x_window = shell.display.info(shell.window->id);
  ASSERT_TRUE(x_window);
  ASSERT_EQ(grown, ok(size(x_window->width, x_window->height)));
  const json maximized = grown["ok"];
  EXPECT_GT(maximized["width"].get<int>(), 1280);
  EXPECT_GT(maximized["height"].get<int>(), 800);
  // The page hears the change as a resize to the new inner size.
  json heard = json::array();
  (void)shell.driver.invoke_until("driver:resizes", {}, [&](const json& o) {
    for (const json& resize : o.value("ok", json::array())) heard.push_back(resize);
    return std::find(heard.begin(), heard.end(), maximized) != heard.end();
  });
  EXPECT_NE(std::find(heard.begin(), heard.end(), maximized), heard.end())
      << "no wevra://resize to " << maximized.dump() << "; heard " << heard.dump();
  // The second toggle restores. The inner size is polled back to 1280 x 800 because the web view's
  // size lags behind the state.
  EXPECT_EQ(shell.invoke("plugin:window|internal_toggle_maximize"), ok(nullptr));
  EXPECT_EQ(shell.driver.invoke_until("plugin:window|is_maximized", {}, false), ok(false));
  EXPECT_EQ(shell.driver.invoke_until("plugin:window|inner_size", {}, size(1280, 800)),
            ok(size(1280, 800)));

  // A double click on the page's drag region toggles through the same command. The presses the
  // page saw, with their click counts, tell what happened when it does not.
  shell.display.double_click(shell.window->id, 200, 20, shell.clicks);
  EXPECT_EQ(shell.driver.invoke_until("plugin:window|is_maximized", {}, true), ok(true))
      << "presses seen: " << shell.invoke("driver:clicks").dump();
  shell.display.double_click(shell.window->id, 200, 20, shell.clicks);
  EXPECT_EQ(shell.driver.invoke_until("plugin:window|is_maximized", {}, false), ok(false))
      << "presses seen: " << shell.invoke("driver:clicks").dump();

  // A requested termination must end with exit status 0.
  shell.app->terminate();
  EXPECT_EQ(shell.app->wait_exit(20s), 0) << shell.app->stderr_text();
}

TEST(WindowCommands, SizesArePhysicalPixelsAtTheDisplaysScale) {
  XServer x = XServer::framebuffer(3840, 2400);
  x.start_window_manager();
  // GDK_SCALE=2 doubles the scale, so the 1280 x 800 logical window reports 2560 x 1600 physical
  // pixels.
  Shell shell(x, {{"GDK_SCALE", "2"}});
  ASSERT_TRUE(shell.ready()) << shell.app->stderr_text();
  EXPECT_EQ(shell.invoke("plugin:window|scale_factor"), ok(2.0));
  EXPECT_EQ(shell.invoke("plugin:window|inner_size"), ok(size(2560, 1600)));
  EXPECT_EQ(shell.invoke("plugin:webview|webview_size"), ok(size(2560, 1600)));
  const json monitors = shell.invoke("plugin:window|available_monitors")["ok"];
  ASSERT_EQ(monitors.size(), 1u) << monitors;
  // The monitor keeps its physical 3840 x 2400 size and reports its own scale factor of 2.
  EXPECT_EQ(monitors[0]["size"], size(3840, 2400));
  EXPECT_EQ(monitors[0]["scaleFactor"], 2.0);
}

TEST(WindowCommands, TwoMonitorsSideBySide) {
  // A 3200 x 1000 screen holds the two 1600 x 1000 outputs placed side by side.
  XServer x = XServer::dummy_outputs(3200, 1000);
  // A mode of 1600 x 1000 for two of the driver's virtual outputs, placed side by side.
  x.xrandr({"--newmode", "1600x1000_60", "132.25", "1600", "1696", "1864", "2128", "1000", "1003",
            "1009", "1038", "-hsync", "+vsync"});
  // A new mode must be added to each output before that output can be set to it.
  for (const char* output : {"DUMMY0", "DUMMY1"}) x.xrandr({"--addmode", output, "1600x1000_60"});
  x.xrandr({"--output", "DUMMY0", "--mode", "1600x1000_60", "--pos", "0x0", "--primary", "--output",
            "DUMMY1", "--mode", "1600x1000_60", "--pos", "1600x0"});
  // A full query makes the server probe its outputs; the toolkit reads only what it has.
  x.xrandr({"--query"});
  x.start_window_manager();
  XDisplay desktop(x.display());
  // The 40-pixel strip shrinks the first monitor's work area to 1000 - 40 = 960 pixels high,
  // starting at y 40.
  ASSERT_TRUE(desktop.add_top_panel(0, 1600, 40));  // a panel on the first monitor
  Shell shell(x);
  ASSERT_TRUE(shell.ready()) << shell.app->stderr_text();

  const json monitors = shell.invoke("plugin:window|available_monitors")["ok"];
  ASSERT_EQ(monitors.size(), 2u) << monitors;
  EXPECT_EQ(monitors[0]["name"], "DUMMY0");
  EXPECT_EQ(monitors[1]["name"], "DUMMY1");
  EXPECT_EQ(monitors[0]["position"], position(0, 0));
  EXPECT_EQ(monitors[1]["position"], position(1600, 0));
  EXPECT_EQ(monitors[1]["size"], size(1600, 1000));
  // The panel's strip is not part of the first monitor's work area.
  EXPECT_EQ(monitors[0]["workArea"],
            json({{"position", position(0, 40)}, {"size", size(1600, 960)}}));
  // The second monitor has no panel, so its work area is its whole output.
  EXPECT_EQ(monitors[1]["workArea"],
            json({{"position", position(1600, 0)}, {"size", size(1600, 1000)}}));

  // DUMMY0 is primary because it was set with --primary above.
  EXPECT_EQ(shell.invoke("plugin:window|primary_monitor"), ok(monitors[0]));
  EXPECT_EQ(shell.invoke("plugin:window|monitor_from_point", {{"x", 10}, {"y", 10}}),
            ok(monitors[0]));
  // Coordinates may be fractional: (1599.9, 999.5) still falls on the first monitor, while x 1600
  // starts the second.
  EXPECT_EQ(shell.invoke("plugin:window|monitor_from_point", {{"x", 1599.9}, {"y", 999.5}}),
            ok(monitors[0]));
  EXPECT_EQ(shell.invoke("plugin:window|monitor_from_point", {{"x", 1600}, {"y", 0}}),
            ok(monitors[1]));
  // A point on no monitor answers null rather than an error.
  EXPECT_EQ(shell.invoke("plugin:window|monitor_from_point", {{"x", 1e6}, {"y", 1e6}}),
            ok(nullptr));
  // The window opens on the first monitor.
  EXPECT_EQ(shell.invoke("plugin:window|current_monitor"), ok(monitors[0]));

  // Moving the window to x 1700 puts it on the second monitor. current_monitor is polled because
  // the move takes effect after the call returns.
  shell.display.move_window(shell.window->id, 1700, 50);
  EXPECT_EQ(shell.driver.invoke_until("plugin:window|current_monitor", {}, monitors[1]),
            ok(monitors[1]));
  // cursor_position answers in desktop coordinates, so (2000, 300) lies on the second monitor.
  shell.display.move_pointer(2000, 300);
  EXPECT_EQ(shell.invoke("plugin:window|cursor_position"), ok(position(2000, 300)));
}

}  // namespace
}  // namespace orvel::e2e
