/*
 * Tests the window command set, together with the webview-set keys beside it, by running each
 * command through fakes::run_set_command with a caller label and the fixture's services. The
 * fixture registers itself as the window lookup, so erasing from natives_ makes a window vanish,
 * while queries_ holds the per-window answers (title, geometry, states, monitors) that the
 * commands read back. Commands run on the test's thread answer directly. The Worker class runs
 * them on another thread, so a test can run, drop or refuse the tasks posted to the fake loop and
 * check the runtime errors that follow.
 */
#include "sets/window/window_set.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "context/build_context.h"
#include "fakes/fake_window_queries.h"
#include "fakes/fake_windowing.h"
#include "fakes/run_set_command.h"
#include "ipc/main_thread.h"
#include "sets/webview/webview_set.h"
#include "shell/window_directory.h"

namespace orvel::sets::window {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Shorthands for expected answers, so each case compares whole CommandAnswer values with
// EXPECT_EQ.
ipc::CommandAnswer ok(const json& value) {
  return ipc::answer_json(value);
}
ipc::CommandAnswer failed(const std::string& message) {
  return ipc::answer_failure(message);
}

// Two windows, "main" and "second", each with a web view of its label, behind fakes of the main
// loop, the native windows and the monitors. The test's thread plays the main thread.
class WindowSetTest : public testing::Test, public platform::WindowLookup {
 protected:
  // For each label this adds the native window and the directory entry, and creates a default
  // query record through operator[]. The tests read that record's defaults back, such as the title
  // "Orvel" and the 1280x800 size.
  WindowSetTest() {
    for (const char* label : {"main", "second"}) {
      natives_[label] = std::make_unique<fakes::FakeWindowing::Window>(label);
      directory_.add(label, label);
      (void)queries_.windows[label];
    }
    // Only "second" gets its own title, so the label tests can tell which window answered.
    queries_.windows["second"].title = "Second";
    // Services are registered as pointers to fixture members, so those members must live as long
    // as services_.
    services_.provide<ipc::MainThread>(&main_thread_);
    services_.provide<ipc::WindowLabels>(&directory_);
    services_.provide<platform::WindowLookup>(this);
    services_.provide<platform::WindowQueries>(&queries_);
  }

  // A label absent from natives_ gives nullptr, which the commands report as "window not found" or
  // "webview not found".
  platform::NativeWindow* find_window(std::string_view label) override {
    const auto it = natives_.find(std::string(label));
    return it == natives_.end() ? nullptr : it->second.get();
  }

  // Runs a command of the window set (or of the webview set, for its keys) as the page of
  // `caller` calls it, on this (the main) thread.
  ipc::CommandAnswer run(const std::string& command, json payload = json::object(),
                         const std::string& caller = "main") {
    // The set is chosen by name: keys starting with webview_ and get_all_webviews go to the
    // webview set, and all others go to the window set.
    const bool webview = command.starts_with("webview_") || command == "get_all_webviews";
    const ipc::ServiceSet set = webview ? webview::webview_set() : window_set();
    auto answer =
        fakes::run_set_command(set, command, ipc::Payload(std::move(payload)), services_,
                               std::make_shared<ipc::Caller>(ipc::Caller{caller, caller}));
    // An empty answer becomes a failure value, so a missing reply shows up as a readable mismatch
    // instead of a dereference of nothing.
    if (!answer) return failed("no answer");
    return *answer;
  }
  // The same from a worker; the loop is left to the test.
  class Worker {
   public:
    // The thread starts at construction. Its run posts to the fake loop, so the test must run or
    // drop that task before get, or the join blocks.
    Worker(WindowSetTest& test, std::string command)
        : thread_([this, &test, command = std::move(command)] { answer_ = test.run(command); }) {}
    // A std::thread still joinable at destruction calls std::terminate, so a Worker whose get was
    // never called joins here.
    ~Worker() {
      if (thread_.joinable()) thread_.join();
    }
    // Joins and then returns the answer. Call it once, because joining a thread that is no longer
    // joinable throws.
    ipc::CommandAnswer get() {
      thread_.join();
      return answer_;
    }

   private:
    // Stays as the answer if the thread never assigns one.
    ipc::CommandAnswer answer_ = failed("no answer");
    std::thread thread_;
  };
  std::unique_ptr<Worker> run_on_worker(const std::string& command) {
    return std::make_unique<Worker>(*this, command);
  }

  fakes::FakeWindowing loop_;
  // Built on loop_, which is why loop_ is declared before it.
  ipc::MainThread main_thread_{loop_};
  shell::WindowDirectory directory_;
  std::map<std::string, std::unique_ptr<fakes::FakeWindowing::Window>> natives_;
  fakes::FakeWindowQueries queries_;
  // Declared last, so it is destroyed before the members it points at.
  ipc::Services services_;
};

// Every key granted under the window or webview prefix must have a command, except the three in
// unanswered. Every command must also be async, and the two sets share 32 granted keys.
TEST(WindowSets, EveryGrantedKeyHasACommandButTheThreeOfOtherPlatforms) {
  const auto context =
      context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"}, {});
  const std::set<std::string> unanswered{"plugin:window|activity_name",
                                         "plugin:window|scene_identifier",
                                         "plugin:webview|internal_toggle_devtools"};
  std::size_t granted = 0;
  for (const ipc::ServiceSet& set : {window_set(), webview::webview_set()}) {
    const std::string prefix = "plugin:" + set.name + "|";
    // Keys have the form "plugin:<set>|<command>", so stripping the prefix leaves the command's
    // name in the set.
    for (const auto& [key, grants] : context.access.resolved().allowed_commands) {
      if (!key.starts_with(prefix)) continue;
      ++granted;
      EXPECT_EQ(set.commands.contains(key.substr(prefix.size())), !unanswered.contains(key)) << key;
    }
    for (const auto& [name, command] : set.commands)
      EXPECT_EQ(command.execution, ipc::Execution::async) << name;
  }
  EXPECT_EQ(granted, 32u);
}

// A missing, null or empty label falls back to the caller's own window. Labels match
// case-sensitively, so "Main" is not found. A non-string label fails argument parsing with a
// message naming the key and the command.
TEST_F(WindowSetTest, TheLabelSelectsTheWindow) {
  struct Case {
    json payload;
    const char* caller;
    ipc::CommandAnswer expected;
  };
  for (const Case& c : {
           Case{json::object(), "main", ok("Orvel")},
           Case{{{"label", nullptr}}, "main", ok("Orvel")},
           Case{{{"label", ""}}, "main", ok("Orvel")},
           Case{{{"label", "main"}}, "second", ok("Orvel")},
           Case{{{"label", "second"}}, "main", ok("Second")},
           Case{json::object(), "second", ok("Second")},
           Case{{{"label", "Main"}}, "main", failed("window not found")},
           Case{{{"label", 5}},
                "main",
                failed("invalid args `label` for command `title`: invalid type: integer `5`, "
                       "expected a string")},
       }) {
    EXPECT_EQ(run("title", c.payload, c.caller), c.expected) << c.payload << " from " << c.caller;
  }
}

// Both web views start at 1280x800 until "second" is set to 640x480. get_all_webviews lists one
// web view per window, with the same label as its window.
TEST_F(WindowSetTest, TheLabelSelectsTheWebview) {
  queries_.windows["second"].webview = {0, 0, 640, 480};
  EXPECT_EQ(run("webview_size"), ok({{"width", 1280}, {"height", 800}}));
  EXPECT_EQ(run("webview_size", {{"label", ""}}, "second"), ok({{"width", 640}, {"height", 480}}));
  EXPECT_EQ(run("webview_size", {{"label", "second"}}), ok({{"width", 640}, {"height", 480}}));
  EXPECT_EQ(run("webview_position", {{"label", "other"}}), failed("webview not found"));
  EXPECT_EQ(run("get_all_webviews"), ok({{{"window_label", "main"}, {"label", "main"}},
                                         {{"window_label", "second"}, {"label", "second"}}}));
  EXPECT_EQ(run("get_all_windows"), ok({"main", "second"}));
}

// find_window now returns nullptr while queries_ still holds the record, so the failure comes from
// the lookup alone.
TEST_F(WindowSetTest, AWindowGoneBeforeTheQuestionIsNotFound) {
  natives_.erase("second");  // closed while the command was on its way
  EXPECT_EQ(run("title", {{"label", "second"}}), failed("window not found"));
  EXPECT_EQ(run("webview_size", {{"label", "second"}}), failed("webview not found"));
}

// Stored geometry is logical, and answers are scaled to physical pixels and rounded.
TEST_F(WindowSetTest, SizesAndPositionsInPhysicalPixels) {
  auto& main = queries_.windows["main"];
  main.inner = {100, 130, 1280, 800};
  main.outer = {90, 100, 1300, 840};
  main.webview = {0, 0, 1280, 800};
  queries_.cursor = {10.5, -3.25};
  for (const double scale : {1.0, 1.25, 2.0}) {
    main.scale_factor = scale;
    // llround rounds halves away from zero, so at 1.25 the y of 130 gives 162.5 and then 163, and
    // the width 1300 gives 1625. The cursor is scaled without rounding, so 10.5 becomes 13.125.
    auto px = [scale](int logical) { return std::llround(logical * scale); };
    EXPECT_EQ(run("scale_factor"), ok(scale));
    EXPECT_EQ(run("inner_size"), ok({{"width", px(1280)}, {"height", px(800)}})) << scale;
    EXPECT_EQ(run("outer_size"), ok({{"width", px(1300)}, {"height", px(840)}})) << scale;
    EXPECT_EQ(run("inner_position"), ok({{"x", px(100)}, {"y", px(130)}})) << scale;
    EXPECT_EQ(run("outer_position"), ok({{"x", px(90)}, {"y", px(100)}})) << scale;
    EXPECT_EQ(run("webview_size"), ok({{"width", px(1280)}, {"height", px(800)}})) << scale;
    EXPECT_EQ(run("webview_position"), ok({{"x", 0}, {"y", 0}})) << scale;
    EXPECT_EQ(run("cursor_position"), ok({{"x", 10.5 * scale}, {"y", -3.25 * scale}})) << scale;
  }
}

// Checks the title and the theme name, then each of the twelve is_ commands against its own state
// flag.
TEST_F(WindowSetTest, TitleThemeAndEveryState) {
  auto& main = queries_.windows["main"];
  main.title = "Renamed";
  main.theme = platform::Theme::dark;
  EXPECT_EQ(run("title"), ok("Renamed"));
  EXPECT_EQ(run("theme"), ok("dark"));

  using S = platform::WindowStates;
  const std::pair<const char*, bool S::*> states[] = {
      {"is_fullscreen", &S::fullscreen},   {"is_maximized", &S::maximized},
      {"is_minimized", &S::minimized},     {"is_focused", &S::focused},
      {"is_decorated", &S::decorated},     {"is_resizable", &S::resizable},
      {"is_maximizable", &S::maximizable}, {"is_minimizable", &S::minimizable},
      {"is_closable", &S::closable},       {"is_visible", &S::visible},
      {"is_enabled", &S::enabled},         {"is_always_on_top", &S::always_on_top}};
  // One state on at a time: only its own command answers true.
  for (const auto& [on, field] : states) {
    // Assigning {} keeps the struct's default member values, which the toggle test shows are not
    // all false, so every flag is cleared one by one next.
    main.states = {};
    for (const auto& [command, other] : states) main.states.*other = false;
    main.states.*field = true;
    for (const auto& [command, other] : states)
      EXPECT_EQ(run(command), ok(command == std::string(on))) << command << " with " << on;
  }
}

TEST_F(WindowSetTest, Monitors) {
  queries_.monitor_list = {
      {.name = "DP-2",
       .geometry = {1536, 0, 1536, 864},
       .workarea = {1536, 0, 1536, 832},
       .scale_factor = 1.25},
      {.name = std::nullopt, .geometry = {0, 0, 1920, 1080}, .workarea = {0, 0, 1920, 1040}}};
  const json second = {
      {"name", "DP-2"},
      {"size", {{"width", 1920}, {"height", 1080}}},
      {"position", {{"x", 1920}, {"y", 0}}},
      {"workArea",
       {{"position", {{"x", 1920}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}},
      {"scaleFactor", 1.25}};
  const json first = {
      {"name", nullptr},
      {"size", {{"width", 1920}, {"height", 1080}}},
      {"position", {{"x", 0}, {"y", 0}}},
      {"workArea",
       {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}},
      {"scaleFactor", 1.0}};
  EXPECT_EQ(run("available_monitors"), ok({second, first}));  // the system's order
  EXPECT_EQ(run("primary_monitor"), ok(first));

  auto& main = queries_.windows["main"];
  main.outer = {1700, 100, 800, 600};
  // The window spans 1700 to 2500. It overlaps the first monitor by 220 pixels and the second by
  // 580, so the second wins. At -3000 it overlaps neither, and the nearer first monitor is
  // answered.
  EXPECT_EQ(run("current_monitor"), ok(second));  // most of it
  main.outer = {-3000, 100, 800, 600};
  EXPECT_EQ(run("current_monitor"), ok(first));  // nearest

  struct Case {
    json x, y;
    json expected;
  };
  // A point at x 1920 belongs to the second monitor, so the first ends just before it. -0.5 still
  // maps to the first, but -1 and 3840 fall outside both and give null.
  for (const Case& c : {Case{0, 0, first}, Case{1919.99, 1079.5, first}, Case{1920, 0, second},
                        Case{-0.5, 10, first}, Case{-1, 10, nullptr}, Case{3840, 0, nullptr},
                        Case{1e6, 1e6, nullptr}}) {
    EXPECT_EQ(run("monitor_from_point", {{"x", c.x}, {"y", c.y}}), ok(c.expected))
        << c.x << "," << c.y;
  }
  // Arguments are read in order, before the window is selected.
  EXPECT_EQ(run("monitor_from_point", {{"label", "none"}, {"x", 1}}),
            failed("invalid args `y` for command `monitor_from_point`: command monitor_from_point "
                   "missing required key y"));
  // With both coordinates valid, the unknown label is finally reached and reported.
  EXPECT_EQ(run("monitor_from_point", {{"label", "none"}, {"x", 1}, {"y", 2}}),
            failed("window not found"));
  EXPECT_EQ(run("monitor_from_point", {{"x", "1"}, {"y", 2}}),
            failed("invalid args `x` for command `monitor_from_point`: invalid type: string "
                   "\"1\", expected f64"));
}

// queries_.requests records maximise requests, true to maximise and false to restore. A window
// that is not resizable, or not maximizable, gets no request but still answers null.
TEST_F(WindowSetTest, ToggleMaximizeRestoresMaximisesOrLeavesAlone) {
  struct Case {
    const char* what;
    bool resizable, maximized, maximizable;
    std::vector<bool> requests;
  };
  for (const Case& c : {Case{"not resizable", false, true, true, {}},
                        Case{"maximised: restore", true, true, true, {false}},
                        Case{"restored: maximise", true, false, true, {true}},
                        Case{"may not be maximised", true, false, false, {}}}) {
    queries_.requests.clear();
    auto& states = queries_.windows["main"].states;
    states.resizable = c.resizable;
    states.maximized = c.maximized;
    states.maximizable = c.maximizable;
    EXPECT_EQ(run("internal_toggle_maximize"), ok(nullptr)) << c.what;
    EXPECT_EQ(queries_.requests, c.requests) << c.what;
  }
  // Twice on the main window: maximised, then restored.
  queries_.requests.clear();
  // Default states let the first toggle maximise. The second toggle restores, so the fake's
  // maximized state follows each request.
  queries_.windows["main"].states = {};
  (void)run("internal_toggle_maximize");
  (void)run("internal_toggle_maximize");
  EXPECT_EQ(queries_.requests, (std::vector<bool>{true, false}));
}

// The worker's run posts to the loop. wait_posted blocks until the task arrives, and run_posted
// executes it on the test thread, which plays the main thread.
TEST_F(WindowSetTest, AWorkerAsksTheLoopAndWaits) {
  auto answer = run_on_worker("inner_size");
  ASSERT_TRUE(loop_.wait_posted());
  loop_.run_posted();
  EXPECT_EQ(answer->get(), ok({{"width", 1280}, {"height", 800}}));
}

// A refused post yields the "send" error, and a dropped post yields the "receive" error.
TEST_F(WindowSetTest, RuntimeErrorsWhenTheLoopDoesNotAnswer) {
  loop_.refuse_posts = true;
  EXPECT_EQ(run_on_worker("is_focused")->get(),
            failed("runtime error: failed to send message to the webview"));
  EXPECT_EQ(run_on_worker("internal_toggle_maximize")->get(),
            failed("runtime error: failed to send message to the webview"));
  loop_.refuse_posts = false;

  auto answer = run_on_worker("webview_size");
  ASSERT_TRUE(loop_.wait_posted());
  loop_.drop_posted();  // the loop ends with the question unanswered
  EXPECT_EQ(answer->get(), failed("runtime error: failed to receive message from webview"));

  // The toggle stops at the first unanswered request.
  queries_.requests.clear();
  // The toggle asks two questions in turn. The first is answered and the second is dropped, so no
  // maximise request is ever made.
  auto toggle = run_on_worker("internal_toggle_maximize");
  ASSERT_TRUE(loop_.wait_posted());
  loop_.run_posted();  // resizable?
  ASSERT_TRUE(loop_.wait_posted());
  loop_.drop_posted();  // maximised? never answered
  EXPECT_EQ(toggle->get(), failed("runtime error: failed to receive message from webview"));
  EXPECT_TRUE(queries_.requests.empty());
}

}  // namespace
}  // namespace orvel::sets::window
