/*
 * Starts the shell and checks three ways it can end. With a display, it opens its titled window
 * with fixed size hints, and a close request ends it with zero. Without DISPLAY, it stops with 101
 * and a Rust panic message. After its window is up, a termination request also ends it with zero.
 */
#include <gtest/gtest.h>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;

TEST(Startup, OpensTheMainWindowOnTheFrontEndAndEndsWithZeroWhenClosed) {
  LoopbackServer server;
  server.serve_page("/dashboard/", "blank.html");
  AppProcess app({.frontend_url = server.url("/dashboard/")});

  // A GET of the front end's path shows the page was requested before the window is inspected.
  const auto page = server.wait_for("/dashboard/", 30s);
  ASSERT_TRUE(page) << app.stderr_text();
  EXPECT_EQ(page->method, "GET");

  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s);
  ASSERT_TRUE(window) << app.stderr_text();
  EXPECT_EQ(window->title, "Orvel");
  EXPECT_EQ(window->width, 1280);
  EXPECT_EQ(window->height, 800);
  EXPECT_EQ(window->min_width, 960);
  EXPECT_EQ(window->min_height, 640);
  // The window may be resized without an upper bound.
  EXPECT_FALSE(window->max_width.has_value());

  display.request_close(window->id);
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
}

TEST(Startup, WithoutADisplayStopsWith101) {
  // Removing DISPLAY from the environment alone causes this failure.
  AppProcess app({.frontend_url = "http://127.0.0.1:9/dashboard/", .unset = {"DISPLAY"}});
  EXPECT_EQ(app.wait_exit(20s), 101);
  const std::string err = app.stderr_text();
  // 101 and this stderr text are those of a Rust panic on the main thread.
  EXPECT_NE(err.find("\nthread 'main' ("), std::string::npos) << err;
  EXPECT_NE(err.find(") panicked at src\\lib:99:10:\nerror while running Orvel desktop: "),
            std::string::npos)
      << err;
}

TEST(Startup, TerminationRequestEndsWithZero) {
  LoopbackServer server;
  server.serve_page("/dashboard/", "blank.html");
  AppProcess app({.frontend_url = server.url("/dashboard/")});
  XDisplay display;
  // Waiting for the window means the termination request reaches a shell that has finished
  // starting.
  ASSERT_TRUE(display.wait_for_window(app.pid(), 30s)) << app.stderr_text();
  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
}

}  // namespace
}  // namespace orvel::e2e
