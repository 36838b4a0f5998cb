/*
 * Checks the start-up hook that installs a media-capture policy on the main web view, and the
 * policy's origin decisions. run_with_hook runs the whole app with the real hook over a fake layer
 * and takes a snapshot of its native journals while the loop is running, because run_app owns the
 * fake and destroys it before returning. The policy test lists which origin and device
 * combinations are allowed and which are left to the engine.
 */
#include "startup/setup_hook.h"

#include <gtest/gtest.h>

#include "context/build_context.h"
#include "fakes/fake_windowing.h"
#include "startup/media_policy.h"

namespace orvel::startup {
namespace {

using platform::MediaKind;
using platform::RequestDecision;

// Runs the application with the real hook on a fake windowing layer and gives back what the layer
// recorded of the native web views.
std::map<std::string, std::shared_ptr<fakes::NativeJournal>> run_with_hook(
    context::AppContext context) {
  auto fake = std::make_unique<fakes::FakeWindowing>();
  std::map<std::string, std::shared_ptr<fakes::NativeJournal>> journals;
  fake->while_running = [&](fakes::FakeWindowing& w) { journals = w.journals; };
  // The factory must be copyable, so the fake sits behind a shared pointer and is moved out only
  // when the factory is called.
  auto shared = std::make_shared<std::unique_ptr<fakes::FakeWindowing>>(std::move(fake));
  shell::AppBuilder builder;
  builder.set_setup_hook(&setup_main_webview);
  const auto outcome = shell::run_app(std::move(builder), std::move(context), [shared] {
    return support::Result<std::unique_ptr<platform::Windowing>>(
        std::unique_ptr<platform::Windowing>(std::move(*shared)));
  });
  EXPECT_TRUE(outcome.ok());
  return journals;
}

context::AppContext app_context() {
  return context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"}, {});
}

TEST(SetupHook, InstallsTheMediaPolicyOnTheMainWebviewOnce) {
  const auto journals = run_with_hook(app_context());
  ASSERT_EQ(journals.count("main"), 1u);
  const auto& journal = *journals.at("main");
  // One native reference is taken and released once; the states pair microphone then camera for
  // each of four origins, in that order.
  EXPECT_EQ(journal.acquired, 1);
  EXPECT_EQ(journal.released, 1);  // every native reference released once
  const std::vector<std::pair<MediaKind, std::string>> expected = {
      {MediaKind::microphone, "http://localhost:5173"},
      {MediaKind::camera, "http://localhost:5173"},
      {MediaKind::microphone, "http://127.0.0.1:5173"},
      {MediaKind::camera, "http://127.0.0.1:5173"},
      {MediaKind::microphone, "http://wevra.localhost"},
      {MediaKind::camera, "http://wevra.localhost"},
      {MediaKind::microphone, "https://wevra.localhost"},
      {MediaKind::camera, "https://wevra.localhost"},
  };
  EXPECT_EQ(journal.states, expected);
  ASSERT_TRUE(journal.media_handler);
}

// With the only window labelled "other", its journal exists but nothing is acquired or set; with
// no windows at all, no journal is made.
TEST(SetupHook, DoesNothingWithoutTheMainWebview) {
  auto context = app_context();
  context.configuration.app.windows[0].label = "other";
  const auto journals = run_with_hook(std::move(context));
  ASSERT_EQ(journals.count("other"), 1u);
  EXPECT_EQ(journals.at("other")->acquired, 0);
  EXPECT_TRUE(journals.at("other")->states.empty());

  auto none = app_context();
  none.configuration.app.windows.clear();
  EXPECT_TRUE(run_with_hook(std::move(none)).empty());
}

// Allowed only when at least one device is requested and the origin matches the frontend origin
// (explicit port 443 counts as the same), a given local origin, or one of the dev origins. Any
// other scheme, port or host suffix, "null" or "" is left to the engine rather than refused.
TEST(MediaPolicy, AllowsOnlyTheApplicationsOwnOrigins) {
  const auto frontend = support::Url::parse("https://app.orvel.fr/dashboard/").value();
  const std::string local[] = {"wevra://localhost"};
  const MediaPolicy policy = media_policy_for(&frontend, local);
  struct Case {
    const char* origin;
    bool microphone;
    bool camera;
    RequestDecision decision;
  };
  for (const Case& c : {
           Case{"https://app.orvel.fr", true, false, RequestDecision::allow},
           Case{"https://app.orvel.fr", false, true, RequestDecision::allow},
           Case{"https://app.orvel.fr:443", true, true, RequestDecision::allow},
           Case{"wevra://localhost", true, false, RequestDecision::allow},
           Case{"http://localhost:5173", false, true, RequestDecision::allow},
           Case{"https://wevra.localhost", true, false, RequestDecision::allow},
           Case{"https://app.orvel.fr:8443", true, false, RequestDecision::engine_default},
           Case{"http://app.orvel.fr", true, false, RequestDecision::engine_default},
           Case{"https://evil.example", true, true, RequestDecision::engine_default},
           Case{"https://app.orvel.fr.evil.example", true, false, RequestDecision::engine_default},
           Case{"http://localhost:5174", true, false, RequestDecision::engine_default},
           Case{"null", true, false, RequestDecision::engine_default},
           Case{"", true, false, RequestDecision::engine_default},
           Case{"https://app.orvel.fr", false, false, RequestDecision::engine_default},
       }) {
    EXPECT_EQ(policy.decide({.microphone = c.microphone, .camera = c.camera, .origin = c.origin}),
              c.decision)
        << c.origin;
  }
}

}  // namespace
}  // namespace orvel::startup
