#include "shell/app.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "context/build_context.h"
#include "fakes/fake_windowing.h"
#include "main_window.h"

namespace orvel::shell {
namespace {

context::AppContext test_context() {
  return context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"}, {});
}

TEST(AppBuilder, ServiceSetsAreReplacedByName) {
  AppBuilder builder;
  for (const char* name : {"dialog", "fs", "shell", "dialog"}) builder.add_service_set({name});
  std::vector<std::string> names;
  for (const auto& set : builder.service_sets()) names.push_back(set.name);
  EXPECT_EQ(names, (std::vector<std::string>{"fs", "shell", "dialog"}));
}

TEST(AppBuilder, DrawsAFreshZ85InvokeKeyEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    AppBuilder builder;
    ASSERT_EQ(builder.invoke_key().size(), 20u);
    EXPECT_EQ(builder.invoke_key().find_first_not_of(alphabet), std::string::npos);
    keys.insert(builder.invoke_key());
  }
  EXPECT_EQ(keys.size(), 8u);
}

TEST(RunApp, CreatesTheMainWindowThenRunsTheHookOnce) {
  auto fake = std::make_unique<fakes::FakeWindowing>();
  auto* windowing = fake.get();
  int hook_runs = 0;
  std::size_t windows_at_hook = 0;
  AppBuilder builder;
  builder.set_setup_hook([&](App& app) {
    ++hook_runs;
    windows_at_hook = windowing->created.size();
    EXPECT_NE(app.window("main"), nullptr);
    return support::Status(support::Unit{});
  });
  windowing->while_running = [](fakes::FakeWindowing& w) { w.close("main"); };

  const auto code =
      run_app(std::move(builder), test_context(), fakes::windowing_factory(std::move(fake)));
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(code.value(), 0);  // closing the last window ends the loop with 0
  EXPECT_EQ(hook_runs, 1);
  EXPECT_EQ(windows_at_hook, 1u);
}

TEST(RunApp, MainWindowAsConfigured) {
  auto fake = std::make_unique<fakes::FakeWindowing>();
  std::vector<fakes::FakeWindowing::Created> created;
  fake->while_running = [&](fakes::FakeWindowing& w) { created = w.created; };
  ASSERT_TRUE(
      run_app(AppBuilder{}, test_context(), fakes::windowing_factory(std::move(fake))).ok());
  ASSERT_EQ(created.size(), 1u);
  const auto& [window, webview] = created[0];
  EXPECT_TRUE(main_window::is_as_described(window));
  EXPECT_TRUE(window.decorations && window.visible && window.focus && window.resizable);
  EXPECT_EQ(window.icon.width, 32u);
  EXPECT_EQ(window.icon.rgba.size(), 4096u);
  EXPECT_EQ(webview.label, "main");
  EXPECT_EQ(webview.url, "https://app.orvel.fr/dashboard/");
}

TEST(RunApp, MessagesPostedByAPageTakeTheAcceptancePathOfTheirWebview) {
  auto fake = std::make_unique<fakes::FakeWindowing>();
  auto* windowing = fake.get();
  AppBuilder builder;
  const std::string key(builder.invoke_key());
  std::vector<std::string> scripts;
  builder.set_setup_hook([&](App& app) {
    const platform::MessageHandler& post = windowing->created[0].webview.message_handler;
    const std::string message = R"({"cmd":"plugin:app|version","callback":1,"error":2,)"
                                R"("payload":{},"__WEVRA_INVOKE_KEY__":")" +
                                key + "\"}";
    const std::string front_end = "https://app.orvel.fr";
    post(front_end + "/dashboard/", front_end, message);               // the front end: local
    post("https://other.example/", "https://other.example", message);  // another origin: remote
    post(front_end + "/dashboard/", front_end, "[]");
    windowing->run_posted();
    auto& page = static_cast<fakes::FakeWindowing::Window*>(app.window("main"))->scripts;
    scripts = std::exchange(page, {});

    // Once the web view shows a document of the front end, a message of another origin can only
    // come from a document that has gone: nothing reaches the page for it. The front end's
    // answers run only where the page's origin is the front end's.
    windowing->events_of("main").document_replaced("main", front_end);
    post("https://other.example/", "https://other.example", message);
    post(front_end + "/dashboard/", front_end, message);
    windowing->run_posted();
    scripts.insert(scripts.end(), page.begin(), page.end());
    return support::Status(support::Unit{});
  });
  ASSERT_TRUE(
      run_app(std::move(builder), test_context(), fakes::windowing_factory(std::move(fake))).ok());
  EXPECT_EQ(
      scripts,
      (std::vector<std::string>{
          R"(window.__WEVRA_INTERNALS__.runCallback(1, "1.0.0"))",
          R"(window.__WEVRA_INTERNALS__.runCallback(2, "Command plugin:app|version not allowed by ACL"))",
          R"(console.error("JSON error: invalid length 0, expected struct Message with 6 elements at line 1 column 2"))",
          "if (location.origin === \"https://app.orvel.fr\") {\n"
          R"(window.__WEVRA_INTERNALS__.runCallback(1, "1.0.0"))"
          "\n}"}));
}

TEST(RunApp, FailsWithoutWindowingAndNeverRunsTheHook) {
  bool hook_ran = false;
  AppBuilder builder;
  builder.set_setup_hook([&](App&) {
    hook_ran = true;
    return support::Status(support::Unit{});
  });
  const auto outcome = run_app(std::move(builder), test_context(), [] {
    return support::Result<std::unique_ptr<platform::Windowing>>(support::make_error("no display"));
  });
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message, "no display");
  EXPECT_FALSE(hook_ran);
}

}  // namespace
}  // namespace orvel::shell
