/*
 * Tests AppBuilder's service-set list and its invoke key, and how run_app starts with a fake
 * windowing. The main window exists before the setup hook runs once, and closing the last window
 * ends the loop with 0. Page messages are answered or refused according to the document that
 * posted them, and a failing windowing factory makes run_app fail before the hook.
 */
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

// Adding a name that is already present drops the old entry and appends the new one, so the second
// "dialog" ends up last.
TEST(AppBuilder, ServiceSetsAreReplacedByName) {
  AppBuilder builder;
  for (const char* name : {"dialog", "fs", "shell", "dialog"}) builder.add_service_set({name});
  std::vector<std::string> names;
  for (const auto& set : builder.service_sets()) names.push_back(set.name);
  EXPECT_EQ(names, (std::vector<std::string>{"fs", "shell", "dialog"}));
}

// Twenty characters of the Z85 alphabet encode 16 bytes. Eight builders must yield eight distinct
// keys.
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
  // Closing the only window ends the loop, so run_app returns once the hook has run.
  windowing->while_running = [](fakes::FakeWindowing& w) { w.close("main"); };

  const auto code =
      run_app(std::move(builder), test_context(), fakes::windowing_factory(std::move(fake)));
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(code.value(), 0);  // closing the last window ends the loop with 0
  EXPECT_EQ(hook_runs, 1);
  EXPECT_EQ(windows_at_hook, 1u);
}

// The icon's 4096 bytes are 32 by 32 pixels at 4 bytes each (RGBA).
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

// Only the current, named document's messages reach a page. The valid message gets callback 1, and
// "[]" fails JSON parsing and logs a console error. Messages from the other origin and from the
// sandboxed "null" origin get the ACL refusal on callback 2. The late post from the ended front
// end and the post from the never-named document produce no script.
TEST(RunApp, MessagesPostedByAPageTakeTheAcceptancePathOfTheirWebview) {
  auto fake = std::make_unique<fakes::FakeWindowing>();
  auto* windowing = fake.get();
  AppBuilder builder;
  const std::string key(builder.invoke_key());
  std::vector<std::string> scripts;
  std::vector<std::string> documents;  // the token each script went with
  builder.set_setup_hook([&](App& app) {
    const platform::MessageHandler& post = windowing->created[0].webview.message_handler;
    platform::WindowEvents& events = windowing->events_of("main");
    const std::string message = R"({"cmd":"plugin:app|version","callback":1,"error":2,)"
                                R"("payload":{},"__WEVRA_INVOKE_KEY__":")" +
                                key + "\"}";
    const std::string address = "https://app.orvel.fr/dashboard/";
    // Each document as the layer names it: the front end (local), a page of another origin and a
    // sandboxed page at the front end's address (both remote).
    const platform::PageDocument front_end{"front", "https://app.orvel.fr"};
    const platform::PageDocument other{"other", "https://other.example"};
    const platform::PageDocument sandboxed{"sandboxed", "null"};
    events.document_replaced("main");
    events.document_started("main", front_end);
    post(front_end, address, message);
    post(front_end, address, "[]");
    events.document_replaced("main");
    events.document_started("main", other);
    post(other, "https://other.example/", message);
    post(front_end, address,
         message);  // late, from a document that has ended: nothing reaches a page
    events.document_replaced("main");
    events.document_started("main", sandboxed);
    post(sandboxed, address, message);
    post({"never-named", "https://app.orvel.fr"}, address, message);
    // Posted work runs only here, so every answer is produced in one pass inside the hook.
    windowing->run_posted();
    auto* page = static_cast<fakes::FakeWindowing::Window*>(app.window("main"));
    scripts = page->scripts;
    documents = page->script_documents;
    return support::Status(support::Unit{});
  });
  ASSERT_TRUE(
      run_app(std::move(builder), test_context(), fakes::windowing_factory(std::move(fake))).ok());
  EXPECT_EQ(
      scripts,
      (std::vector<std::string>{
          R"(window.__WEVRA_INTERNALS__.runCallback(1, "1.0.0"))",
          R"(console.error("JSON error: invalid length 0, expected struct Message with 6 elements at line 1 column 2"))",
          R"(window.__WEVRA_INTERNALS__.runCallback(2, "Command plugin:app|version not allowed by ACL"))",
          R"(window.__WEVRA_INTERNALS__.runCallback(2, "Command plugin:app|version not allowed by ACL"))"}));
  // Each script is paired with the token of the document it went to, in order.
  EXPECT_EQ(documents, (std::vector<std::string>{"front", "front", "other", "sandboxed"}));
}

// The factory's error is returned unchanged as run_app's error, and the hook never runs.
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
