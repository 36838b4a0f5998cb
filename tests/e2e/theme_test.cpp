#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/page_driver.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// GTK_THEME chooses the theme GTK draws with, over the desktop's settings; the theme query answers
// what is drawn.
TEST(Theme, FollowsTheDarkVariantNamedByGtkTheme) {
  LoopbackServer server;
  PageDriver driver(server);
  AppProcess app(
      {.frontend_url = server.url("/dashboard/"), .env = {{"GTK_THEME", "Adwaita:dark"}}});
  ASSERT_TRUE(driver.wait_ready(60s)) << app.stderr_text();
  EXPECT_EQ(driver.invoke("plugin:window|theme"), json({{"ok", "dark"}}));
}

}  // namespace
}  // namespace orvel::e2e
