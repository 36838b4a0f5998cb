/*
 * Tests how the shell App turns window events from a fake windowing layer into event-bus
 * deliveries scripted into the main page, and how a document's lifetime decides which scripts and
 * queued channel data survive. WindowEventsFixture builds an App over a FakeWindowing, calls
 * first_ready, and then has the layer name the first document. Each test registers listeners for
 * the document currently shown, clears the page's scripts, fires an event through WindowEvents and
 * compares the last script against delivery_script with the expected listener ids. DropFixture
 * adds a temporary folder so dropped files can be checked against the fs scope.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "channels/channel_data_queue.h"
#include "context/build_context.h"
#include "event_bus/scripts.h"
#include "fakes/fake_windowing.h"
#include "platform/file_paths.h"
#include "sets/fs/scope.h"
#include "shell/app.h"

namespace orvel::shell {
namespace {

namespace stdfs = std::filesystem;
using event_bus::EventTarget;
using event_bus::TargetKind;

// The App with its window "main" created, and the scripts its page receives.
struct WindowEventsFixture : ::testing::Test {
  // Raw pointer to the fake whose ownership moves into the App at construction; it stays usable
  // while app holds it, and app is destroyed before this field.
  fakes::FakeWindowing* windowing = nullptr;
  std::unique_ptr<App> app;

  // first_ready runs before the layer names a document, since the window-created and
  // webview-created events are only heard at first_ready.
  WindowEventsFixture() {
    auto fake = std::make_unique<fakes::FakeWindowing>();
    windowing = fake.get();
    app = std::make_unique<App>(
        AppBuilder{},
        context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"}, {}),
        std::move(fake), PlatformServices{});
    app->first_ready();
    // The layer names the web view's first document.
    window().document_started("main", {"first", "https://app.orvel.fr"});
  }
  // The callback surface the fake layer uses to report what happens to window "main"; tests call
  // it in place of the platform.
  platform::WindowEvents& window() { return windowing->events_of("main"); }
  // The messages waiting for their documents' fetch, as the commands reach them.
  channels::ChannelDataQueue& channel_data() {
    return app->services().get<channels::ChannelDataQueue>();
  }
  // The cast holds only because the App was given a FakeWindowing; scripts lists every script
  // evaluated in the page, in order.
  std::vector<std::string>& page_scripts() {
    return static_cast<fakes::FakeWindowing::Window*>(app->window("main"))->scripts;
  }
  // Registers against the document "main" shows at the moment of the call, so a listener made
  // before a document change belongs to the old document.
  event_bus::EventId listen(std::string_view event, const EventTarget& target) {
    return app->events()
        .listen(app->documents().current_document("main"), event, target, 1)
        .value();
  }
  // The delivery the page got last, cleared.
  std::string last_delivery() {
    // Returns "" when nothing ran, so a missing delivery fails the comparison; clearing means the
    // next check sees only what the next event produced.
    auto& scripts = page_scripts();
    const std::string last = scripts.empty() ? "" : scripts.back();
    scripts.clear();
    return last;
  }
  // Builds the expected script with the bus's own function, so tests compare exact text; the ids
  // must be in the order the listeners were registered.
  static std::string delivery(std::string_view event, std::string_view payload,
                              std::vector<event_bus::EventId> ids) {
    return event_bus::delivery_script(event, payload, ids);
  }
};

// Of the four targets only any() and the window-kind target for "main" hear resize; the label-wide
// and webview-kind ones get nothing. The payload keys come out sorted, height before width.
TEST_F(WindowEventsFixture, WindowEventsReachAnyAndTheWindowsOwnListenersNotItsLabel) {
  const auto any = listen("wevra://resize", EventTarget::any());
  listen("wevra://resize", EventTarget::any_label("main"));
  const auto window_target = listen("wevra://resize", {TargetKind::window, "main"});
  listen("wevra://resize", {TargetKind::webview, "main"});
  // Drops whatever the page got before the event so last_delivery sees only the resize delivery.
  page_scripts().clear();
  window().window_resized("main", {1000, 700});
  EXPECT_EQ(last_delivery(),
            delivery("wevra://resize", R"({"height":700,"width":1000})", {any, window_target}));
}

// Each row names an event, how to trigger it and its JSON payload; focus and blur carry null, and
// scale 2.0 stays a floating value.
TEST_F(WindowEventsFixture, PayloadsOfTheWindowsEvents) {
  const struct {
    std::string event;
    std::function<void(platform::WindowEvents&)> happen;
    std::string payload;
  } cases[] = {
      {"wevra://move",
       [](auto& w) {
         w.window_moved("main", {-8, 30});
       },
       R"({"x":-8,"y":30})"},
      {"wevra://focus", [](auto& w) { w.focus_changed("main", true); }, "null"},
      {"wevra://blur", [](auto& w) { w.focus_changed("main", false); }, "null"},
      {"wevra://scale-change",
       [](auto& w) {
         w.scale_changed("main", 2.0, {2560, 1600});
       },
       R"({"scaleFactor":2.0,"size":{"height":1600,"width":2560}})"},
      {"wevra://theme-changed", [](auto& w) { w.theme_changed("main", platform::Theme::dark); },
       "\"dark\""},
      {"wevra://theme-changed", [](auto& w) { w.theme_changed("main", platform::Theme::light); },
       "\"light\""},
  };
  for (const auto& c : cases) {
    const auto id = listen(c.event, EventTarget::any());
    page_scripts().clear();
    c.happen(window());
    EXPECT_EQ(last_delivery(), delivery(c.event, c.payload, {id})) << c.event;
    // Removing the listener keeps its id out of the next row's expected delivery.
    app->events().unlisten(c.event, id);
  }
}

// keeps_open is what close_requested returns: an any() listener hears but lets the window close,
// any_label("main") neither hears nor keeps it open, and window or webview_window listeners for
// "main" do both.
TEST_F(WindowEventsFixture, AWindowListenerForCloseRequestsKeepsTheWindowOpenUntilANewDocument) {
  const struct {
    EventTarget target;
    bool keeps_open;
    bool hears;
  } cases[] = {
      {EventTarget::any(), false, true},
      {EventTarget::any_label("main"), false, false},
      {{TargetKind::window, "main"}, true, true},
      {{TargetKind::webview_window, "main"}, true, true},
  };
  for (const auto& c : cases) {
    const auto id = listen("wevra://close-requested", c.target);
    page_scripts().clear();
    EXPECT_EQ(window().close_requested("main"), c.keeps_open) << c.target.to_json();
    // Delivered whether the window stays open or not.
    EXPECT_EQ(last_delivery(), delivery("wevra://close-requested", "null",
                                        c.hears ? std::vector<event_bus::EventId>{id}
                                                : std::vector<event_bus::EventId>{}));
    app->events().unlisten("wevra://close-requested", id);
  }
  listen("wevra://close-requested", {TargetKind::webview_window, "main"});
  // A reload: the new document has no handler.
  window().document_replaced("main");
  EXPECT_FALSE(window().close_requested("main"));
}

// The worker's script is posted for the first document, the document is replaced before the loop
// runs, and run_posted then drops it. The data queued for that document goes too, and the document
// number rises by exactly one.
TEST_F(WindowEventsFixture, ADocumentThatEndsGetsNothingMoreAndTakesItsQueuedDataAlong) {
  const ipc::Document first = app->documents().current_document("main");
  ASSERT_TRUE(channel_data().add(first, channels::JsonText{"1"}));
  // A worker's script waits for the loop while the web view commits a new document.
  std::thread([&] { ASSERT_TRUE(app->scripts().evaluate(first, "late").ok()); }).join();
  window().document_replaced("main");
  windowing->run_posted();
  EXPECT_TRUE(page_scripts().empty());
  EXPECT_EQ(channel_data().size(), 0u);
  EXPECT_EQ(app->documents().current("main"), first.number + 1);

  // Closing the window ends its web view's document the same way.
  const ipc::Document second = app->documents().current_document("main");
  ASSERT_TRUE(channel_data().add(second, channels::JsonText{"2"}));
  // Closing the window ends the second document, which empties its queued data just as a
  // replacement does.
  windowing->close("main");
  EXPECT_EQ(channel_data().size(), 0u);
  EXPECT_FALSE(app->documents().is_current(second));
}

// A document is served from the moment the layer names it: its scripts carry its token, nothing is
// made for it before, and a naming without a commit (a window object made anew) ends the one shown.
TEST_F(WindowEventsFixture, ADocumentIsServedOnceTheLayerNamesIt) {
  // Between document_replaced and document_started, "b" for the second document is dropped and
  // sender still answers with the first document's number. After naming, "c" runs under the token
  // "second".
  const ipc::Document first = app->documents().current_document("main");
  ASSERT_TRUE(app->scripts().evaluate(first, "a").ok());
  window().document_replaced("main");
  const ipc::Document second = app->documents().current_document("main");
  ASSERT_TRUE(app->scripts().evaluate(second, "b").ok());
  // A request that reaches the shell now is taken for the document that ended.
  EXPECT_EQ(app->documents().sender("main", "https://app.orvel.fr"), first.number);
  window().document_started("main", {"second", "https://app.orvel.fr"});
  ASSERT_TRUE(app->scripts().evaluate(second, "c").ok());
  EXPECT_EQ(app->documents().sender("main", "https://app.orvel.fr"), second.number);
  auto* page = static_cast<fakes::FakeWindowing::Window*>(app->window("main"));
  EXPECT_EQ(page->scripts, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(page->script_documents, (std::vector<std::string>{"first", "second"}));

  listen("wevra://close-requested", {TargetKind::window, "main"});
  // A repeated name keeps the same document, so its close listener still holds; a new name without
  // a commit ends it, moving current to second.number + 1 and dropping the listener.
  window().document_started("main", {"second", "https://app.orvel.fr"});  // told twice: the same
  EXPECT_TRUE(window().close_requested("main"));
  window().document_started("main", {"third", "https://app.orvel.fr"});
  EXPECT_EQ(app->documents().current("main"), second.number + 1);
  EXPECT_FALSE(window().close_requested("main"));
}

// Native listeners registered before first_ready hear webview-created before window-created, each
// with the label "main" as its payload.
TEST(CreationEvents, TheShellsOwnListenersHearTheMainWindowAndWebviewCreated) {
  App app(AppBuilder{},
          context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"}, {}),
          std::make_unique<fakes::FakeWindowing>(), PlatformServices{});
  std::vector<std::string> heard;
  for (const char* event : {"wevra://webview-created", "wevra://window-created"}) {
    app.events().listen_native(event, EventTarget::any(),
                               [&heard, event](event_bus::EventId, std::string_view payload) {
                                 heard.push_back(std::string(event) + " " + std::string(payload));
                               });
  }
  app.first_ready();
  EXPECT_EQ(heard, (std::vector<std::string>{R"(wevra://webview-created {"label":"main"})",
                                             R"(wevra://window-created {"label":"main"})"}));
}

struct DropFixture : WindowEventsFixture {
  // The process id in the folder name keeps separate test processes from sharing one folder; the
  // destructor removes it.
  stdfs::path folder =
      stdfs::temp_directory_path() / ("orvel-window-events-" + std::to_string(getpid()));
  DropFixture() { stdfs::create_directories(folder); }
  ~DropFixture() override { stdfs::remove_all(folder); }
  // Checks the canonical path because the scope is tested on canonical paths; a path that cannot
  // be canonicalized counts as outside the scope.
  [[nodiscard]] bool in_scope(const stdfs::path& path) const {
    auto canonical = platform::canonical_path(path);
    return canonical && app->services().get<sets::fs::FsScope>().test(canonical.value()) ==
                            sets::fs::ScopeVerdict::allowed;
  }
  // Turns each '/' into '\', for example "/tmp/a.txt" into "\tmp\a.txt", the form the drop payload
  // is expected to carry.
  static std::string page_text(std::string posix) {
    for (char& c : posix) c = c == '/' ? '\\' : c;
    return posix;
  }
};

TEST_F(DropFixture, DragEventsGoToTheLabelAndTheDropJoinsTheScopeFirst) {
  const stdfs::path file = folder / "dropped.txt";
  std::ofstream(file) << "x";
  std::vector<std::string> heard;
  const auto any_label = listen("wevra://drag-drop", EventTarget::any_label("main"));
  const auto webview = listen("wevra://drag-drop", {TargetKind::webview, "main"});
  listen("wevra://drag-drop", {TargetKind::window, "other"});
  // The native listener records whether the file was already in scope when the drop was heard,
  // which shows the scope is extended before listeners run.
  bool admitted_when_heard = false;
  app->events().listen_native(
      "wevra://drag-drop", EventTarget::any(),
      [&](event_bus::EventId, std::string_view) { admitted_when_heard = in_scope(file); });
  page_scripts().clear();

  windowing->drop("main", {file.string()}, {12, 34});
  const std::string payload = nlohmann::json{
      {"paths", {page_text(file.string())}},
      {"position",
       {{"x", 12}, {"y", 34}}}}.dump();
  EXPECT_EQ(last_delivery(), delivery("wevra://drag-drop", payload, {any_label, webview}));
  EXPECT_TRUE(admitted_when_heard);

  // drag-enter carries the same payload as the drop, drag-over only the position, and drag-leave
  // null.
  for (const auto& [phase, event, expected] :
       {std::tuple{platform::FileDrag::Phase::enter, "wevra://drag-enter", payload},
        std::tuple{platform::FileDrag::Phase::over, "wevra://drag-over",
                   std::string(R"({"position":{"x":12,"y":34}})")},
        std::tuple{platform::FileDrag::Phase::leave, "wevra://drag-leave", std::string("null")}}) {
    const auto id = listen(event, EventTarget::any());
    page_scripts().clear();
    window().file_drag("main", {.phase = phase, .paths = {file.string()}, .position = {12, 34}});
    EXPECT_EQ(last_delivery(), delivery(event, expected, {id}));
  }
}

TEST_F(DropFixture, APathThatIsNotUtf8FailsTheEventButTheDropStillJoinsTheScope) {
  const stdfs::path odd = folder / "bad\xff-name.txt";
  const stdfs::path good = folder / "good.txt";
  std::ofstream(odd) << "x";
  std::ofstream(good) << "x";
  listen("wevra://drag-drop", EventTarget::any());
  page_scripts().clear();
  // A path that is not UTF-8 stops the whole delivery, yet the valid path beside it still joins
  // the scope.
  windowing->drop("main", {odd.string(), good.string()});
  EXPECT_TRUE(page_scripts().empty());
  EXPECT_TRUE(in_scope(good));
}

}  // namespace
}  // namespace orvel::shell
