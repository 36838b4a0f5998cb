#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/run_page.h"

namespace orvel::e2e {
namespace {

using nlohmann::json;

// What a page gets when it asks the engine, without the user, for something that reaches the
// user's machine or screen: each is refused, and nothing opens.
TEST(EngineRequests, APageGetsNothingOfTheUsersMachineWithoutTheUser) {
  const json report = run_page("engine_requests.html");
  ASSERT_TRUE(report.is_object());
  const std::pair<const char*, json> expected[] = {
      {"notification", {{"ok", "denied"}}},
      {"geolocation", {{"error", "code 1"}}},  // PERMISSION_DENIED
      {"clipboardRead", {{"error", "NotAllowedError"}}},
      {"paste", false},
      {"deviceLabels", {{"ok", json::array()}}},
      {"fullscreen", {{"error", "TypeError"}}},  // no user gesture
      {"pointerLock", {{"error", "NotAllowedError"}}},
      {"open", "null"},
  };
  for (const auto& [key, value] : expected)
    EXPECT_EQ(report[key], value) << key << "\n" << report.dump(2);
}

}  // namespace
}  // namespace orvel::e2e
