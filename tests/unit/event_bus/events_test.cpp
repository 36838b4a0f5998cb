/*
 * Tests the event registry: the exact listen and delivery scripts it builds, how it numbers
 * listeners, which web views and native handlers an emit reaches, and how unlisten and ended
 * documents drop records. The fixture joins two fake web views, a document table and one Events
 * instance. Tests listen through the fixture and then call take() to clear those listen scripts,
 * so that deliveries() sees only the scripts of the next emit. Native listeners and page listeners
 * draw ids from one counter.
 */
#include "event_bus/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "fakes/fake_webviews.h"

namespace orvel::event_bus {
namespace {

using nlohmann::json;
using Sent = std::vector<std::pair<std::string, std::string>>;

// The target JSON and handler id are inserted as given, and the listener is keyed by its id
// written as a string ('7').
TEST(EventScripts, ListenScriptRecordsTheListenerInThePage) {
  EXPECT_EQ(listen_script("wevra://resize", 7, R"({"kind":"Window","label":"main"})", 4242),
            "(function () {\n"
            "  if (window['__internal_unstable_listeners_object_id__'] === void 0) {\n"
            "    Object.defineProperty(window, '__internal_unstable_listeners_object_id__', "
            "{ value: Object.create(null) });\n"
            "  }\n"
            "  if (window['__internal_unstable_listeners_object_id__']['wevra://resize'] === "
            "void 0) {\n"
            "    Object.defineProperty(window['__internal_unstable_listeners_object_id__'], "
            "'wevra://resize', { value: Object.create(null) });\n"
            "  }\n"
            "  const eventListeners = "
            "window['__internal_unstable_listeners_object_id__']['wevra://resize'];\n"
            "  const listener = {\n"
            "    target: {\"kind\":\"Window\",\"label\":\"main\"},\n"
            "    handlerId: 4242\n"
            "  };\n"
            "  Object.defineProperty(eventListeners, '7', { value: listener, configurable: true "
            "});\n"
            "})()");
}

TEST(EventScripts, DeliveryScriptIsExact) {
  // 4294967295 checks that an id this large is printed in full, in decimal, inside the id list.
  const std::vector<EventId> ids = {0, 3, 4294967295u};
  EXPECT_EQ(delivery_script("wevra://resize", R"({"width":800,"height":600})", ids),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
            "fn && fn({event: 'wevra://resize', payload: {\"width\":800,\"height\":600}}, "
            "[0,3,4294967295]) })()");
  // An empty name, a "null" payload and no ids still give a complete call, with an empty list [].
  EXPECT_EQ(delivery_script("", "null", {}),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
            "fn && fn({event: '', payload: null}, []) })()");
}

// Two web views, "main" and "other", and the registry over them.
struct EventsFixture : ::testing::Test {
  fakes::FakeWebviews webviews{{"main", "other"}};
  ipc::Documents documents;
  Events events{webviews, webviews, documents};

  // The web view's current document.
  ipc::Document doc(std::string_view webview) const { return documents.current_document(webview); }
  // Every fixture listen uses handler id 99. A failed listen marks the test failed and returns 0
  // so that the test can go on.
  EventId listen(std::string_view webview, std::string_view event, const EventTarget& target) {
    auto id = events.listen(doc(webview), event, target, 99);
    EXPECT_TRUE(id.ok());
    return id.ok() ? id.value() : 0;
  }
  // The deliveries of one emit: (web view, the list of ids).
  Sent deliveries() {
    Sent out;
    for (auto& [webview, script] : webviews.take()) {
      // rfind finds the last "}, [", which belongs to the delivery call and not to anything in the
      // payload. With "...null}, [0,2]) })()", open+3 is the '[' and the length r - open - 2 runs
      // up to the last ']', which gives "[0,2]".
      const auto open = script.rfind("}, [");
      out.emplace_back(webview, script.substr(open + 3, script.rfind(']') - open - 2));
    }
    return out;
  }
};

TEST_F(EventsFixture, IdsCountFromZeroAndAFailedListenUsesItsIdAndLeavesNoRecord) {
  EXPECT_EQ(listen("main", "a", EventTarget::any()), 0u);
  // refuse_after(0) refuses the very next script, so the listen below fails after it has drawn id
  // 1.
  webviews.refuse_after(0);
  const auto failed = events.listen(doc("main"), "a", EventTarget::any(), 1);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "runtime error: failed to send message to the webview");
  webviews.take_scripts_again();
  // Id 1 was used by the failed listen, so this listen gets 2. The emit then lists [0,2], which
  // shows that the failure left no record.
  EXPECT_EQ(listen("main", "a", EventTarget::any()), 2u);
  webviews.take();
  ASSERT_TRUE(events.emit("a", nullptr).ok());
  EXPECT_EQ(deliveries(), (Sent{{"main", "[0,2]"}}));
}

TEST_F(EventsFixture, ListenHandsTheScriptToTheCallingWebview) {
  // The script goes to "other", the web view that called listen, even though the target names
  // "main".
  const EventId id = listen("other", "x", EventTarget::any_label("main"));
  EXPECT_EQ(webviews.take(),
            (Sent{{"other", listen_script("x", id, R"({"kind":"AnyLabel","label":"main"})", 99)}}));
}

TEST_F(EventsFixture, OneDeliveryPerWebviewWithTheIdsTheTargetReaches) {
  const EventId any = listen("main", "e", EventTarget::any());
  const EventId window = listen("main", "e", {TargetKind::window, "main"});
  const EventId webview = listen("other", "e", {TargetKind::webview, "other"});
  // A listener of another name produces no script for this emit.
  listen("other", "unrelated", EventTarget::any());
  webviews.take();

  // In "main", the Any listener and the Window main listener match. "other" holds only a Webview
  // other listener, which a window target does not reach.
  ASSERT_TRUE(events.emit_to({TargetKind::window, "main"}, "e", json{{"n", 1}}).ok());
  // "other" has listeners for the name but none that match: it still gets the script, with [].
  EXPECT_EQ(deliveries(),
            (Sent{{"main", "[" + std::to_string(any) + "," + std::to_string(window) + "]"},
                  {"other", "[]"}}));

  // A plain emit reaches every listener. back() is the delivery to "other", which lists only the
  // webview-targeted id.
  ASSERT_TRUE(events.emit("e", nullptr).ok());
  EXPECT_EQ(deliveries().back(),
            (std::pair<std::string, std::string>{"other", "[" + std::to_string(webview) + "]"}));
  // When no web view has a listener for the name, no script is handed over at all.
  ASSERT_TRUE(events.emit("nobody", nullptr).ok());
  EXPECT_TRUE(webviews.take().empty());
}

TEST_F(EventsFixture, ThePayloadIsWrittenOnceAndInsertedAsItStands) {
  listen("main", "e", EventTarget::any());
  listen("other", "e", EventTarget::any());
  webviews.take();
  // The apostrophe and the escaped quotes must appear in the script exactly as the JSON text has
  // them.
  ASSERT_TRUE(events.emit("e", json{{"text", "it's \"quoted\""}}).ok());
  for (const auto& [webview, script] : webviews.take()) {
    EXPECT_NE(script.find(R"(payload: {"text":"it's \"quoted\""}}, )"), std::string::npos);
  }
}

TEST_F(EventsFixture, UnlistenRemovesTheIdEverywhereAndIgnoresUnknownIds) {
  const EventId kept = listen("main", "e", EventTarget::any());
  const EventId gone = listen("main", "e", EventTarget::any());
  const EventId alone = listen("other", "e", EventTarget::any());
  // An unknown id, a wrong name and a repeated unlisten are all ignored without error.
  events.unlisten("e", 12345);
  events.unlisten("never", kept);
  events.unlisten("e", gone);
  events.unlisten("e", gone);
  events.unlisten("e", alone);  // "other" has no listener of "e" left: no script at all
  webviews.take();
  ASSERT_TRUE(events.emit("e", nullptr).ok());
  EXPECT_EQ(deliveries(), (Sent{{"main", "[" + std::to_string(kept) + "]"}}));
}

TEST_F(EventsFixture, AnEmitStopsAtTheFirstScriptThatCannotBeHandedOver) {
  listen("main", "e", EventTarget::any());
  listen("other", "e", EventTarget::any());
  std::vector<EventId> native_calls;
  events.listen_native("e", EventTarget::any(),
                       [&](EventId id, std::string_view) { native_calls.push_back(id); });
  webviews.take();
  // The first delivery is accepted and the second is refused. The emit returns the refusal, only
  // one script was handed over, and the native handler never runs.
  webviews.refuse_after(1);
  const auto sent = events.emit("e", nullptr);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "runtime error: failed to send message to the webview");
  EXPECT_EQ(webviews.take().size(), 1u);
  EXPECT_TRUE(native_calls.empty());
}

TEST_F(EventsFixture, EmitsCheckTheNameAgain) {
  // emit_json checks the name itself, so a space is refused even without an earlier listen.
  const auto sent = events.emit_json("a b", Recipients::everyone(), "null");
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message,
            "only alphanumeric, '-', '/', ':', '_' permitted for event names: a b");
}

TEST_F(EventsFixture, OnlyWindowAndWebviewWindowListenersOfTheLabelHoldAWindow) {
  const struct {
    EventTarget target;
    bool holds;
  } cases[] = {
      {EventTarget::any(), false},
      {EventTarget::any_label("main"), false},
      {{TargetKind::webview, "main"}, false},
      {{TargetKind::app, ""}, false},
      {{TargetKind::window, "Main"}, false},
      {{TargetKind::window, "main"}, true},
      {{TargetKind::webview_window, "main"}, true},
  };
  for (const auto& c : cases) {
    fakes::FakeWebviews views;
    // Each case gets a fresh registry so that records from earlier cases cannot make the answer
    // true.
    Events fresh(views, views, documents);
    ASSERT_TRUE(fresh.listen(doc("other"), "wevra://close-requested", c.target, 1).ok());
    // This listener has a matching target but another name, so a true result can only come from
    // the close-requested listener.
    ASSERT_TRUE(fresh.listen(doc("main"), "wevra://other", {TargetKind::window, "main"}, 1).ok());
    // The listener was made from "other", yet it counts for "main": the label comes from the
    // target. Only Window or WebviewWindow with exactly "main" holds, and "Main" does not.
    EXPECT_EQ(fresh.has_window_listener("main", "wevra://close-requested"), c.holds)
        << c.target.to_json();
  }
}

TEST_F(EventsFixture, AnEndedDocumentTakesItsRecordsAlongAndIdsKeepGrowing) {
  listen("main", "wevra://close-requested", {TargetKind::window, "main"});
  const EventId other = listen("other", "wevra://close-requested", EventTarget::any());
  EXPECT_TRUE(events.has_window_listener("main", "wevra://close-requested"));
  // The order is the document's number first and then the records, as the window shell does it.
  documents.end_current("main");  // as the window shell ends a document: the number, then records
  events.document_ended("main");
  EXPECT_FALSE(events.has_window_listener("main", "wevra://close-requested"));
  const EventId later = listen("main", "wevra://close-requested", EventTarget::any());
  // Ids are never reused after records are dropped: the next id follows the largest one drawn so
  // far.
  EXPECT_EQ(later, other + 1);
  webviews.take();
  ASSERT_TRUE(events.emit("wevra://close-requested", nullptr).ok());
  EXPECT_EQ(deliveries(), (Sent{{"main", "[" + std::to_string(later) + "]"},
                                {"other", "[" + std::to_string(other) + "]"}}));
}

TEST_F(EventsFixture, ScriptsAreForTheDocumentThatListenedAndAnEndedOneGetsNoRecord) {
  const ipc::Document first = doc("main");
  listen("main", "e", EventTarget::any());
  EXPECT_EQ(webviews.documents(), std::vector<ipc::Document>{first});
  webviews.take();
  ASSERT_TRUE(events.emit("e", nullptr).ok());
  EXPECT_EQ(webviews.documents(), std::vector<ipc::Document>{first});  // the delivery too

  // A listen whose document ended before it was recorded (the call ran on a worker meanwhile):
  // its script goes to the ended document, which the script queue drops, and nothing is recorded.
  documents.end_current("main");
  webviews.take();
  // The listen succeeds and its script goes to the ended document, but no record is kept, so no
  // window listener appears.
  ASSERT_TRUE(events.listen(first, "f", {TargetKind::window, "main"}, 1).ok());
  EXPECT_EQ(webviews.documents(), std::vector<ipc::Document>{first});
  EXPECT_FALSE(events.has_window_listener("main", "f"));

  // Records the ended document left behind (before the shell drops them) give way to those of
  // the current one, and deliveries carry the document of their records.
  const EventId now = listen("main", "e", EventTarget::any());
  webviews.take();
  ASSERT_TRUE(events.emit("e", nullptr).ok());
  EXPECT_EQ(webviews.documents(), std::vector<ipc::Document>{doc("main")});
  EXPECT_EQ(deliveries(), (Sent{{"main", "[" + std::to_string(now) + "]"}}));
}

TEST_F(EventsFixture, ConcurrentListensNeverShareAnId) {
  constexpr int kThreads = 8;
  constexpr int kEach = 250;
  std::vector<std::vector<EventId>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Odd threads listen in "main" and even threads in "other", so each web view records 1000
        // ids.
        auto id = events.listen(doc(t % 2 ? "main" : "other"), "e", EventTarget::any(), 1);
        ASSERT_TRUE(id.ok());
        drawn[t].push_back(id.value());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<EventId> unique;
  for (const auto& ids : drawn) unique.insert(ids.begin(), ids.end());
  EXPECT_EQ(unique.size(), std::size_t{kThreads * kEach});
  // 2000 distinct ids with the largest at 1999 means the ids are exactly 0 to 1999, with no gaps.
  EXPECT_EQ(*unique.rbegin(), EventId{kThreads * kEach - 1});
  webviews.take();
  ASSERT_TRUE(events.emit("e", nullptr).ok());
  std::size_t listed = 0;
  for (const auto& [webview, ids] : deliveries())
    listed += static_cast<std::size_t>(std::count(ids.begin(), ids.end(), ',')) + 1;
  EXPECT_EQ(listed, unique.size());  // every listen was recorded
}

TEST(NativeListeners, ReachedByTheSameRulesAndAnEmitFromAHandlerIsQueued) {
  fakes::FakeWebviews webviews;
  const ipc::Documents documents;
  Events events(webviews, webviews, documents);
  std::vector<std::string> calls;
  const EventId first =
      events.listen_native("e", EventTarget::any(), [&](EventId id, std::string_view payload) {
        calls.push_back(std::to_string(id) + " " + std::string(payload));
        // Payloads arrive as JSON text: the number 1 as "1", and the string x as "\"x\"".
        if (payload == "1") {
          // Re-entered from a handler: carried out once this emit's handlers are done.
          ASSERT_TRUE(events.emit("e", 2).ok());
          calls.push_back("after the inner emit");
        }
      });
  const EventId app =
      events.listen_native("e", {TargetKind::app, ""}, [&](EventId id, std::string_view payload) {
        calls.push_back(std::to_string(id) + " " + std::string(payload));
      });
  EXPECT_EQ(app, first + 1);
  // A page listen made right after the two native ones gets the next number, app + 1.
  EXPECT_EQ(events.listen({"main", 0}, "p", EventTarget::any(), 1).value(),
            app + 1);  // one counter for pages and natives

  ASSERT_TRUE(events.emit("e", 1).ok());
  const std::string f = std::to_string(first), a = std::to_string(app);
  EXPECT_EQ(calls, (std::vector<std::string>{f + " 1", "after the inner emit", a + " 1", f + " 2",
                                             a + " 2"}));
  calls.clear();
  ASSERT_TRUE(events.emit_to(EventTarget::any_label("main"), "e", "x").ok());
  EXPECT_EQ(calls, (std::vector<std::string>{f + " \"x\""}));  // "App" is not a label's
  // With first removed, an emit to App reaches only the app listener, and a null payload arrives
  // as "null".
  events.unlisten_native("e", first);
  calls.clear();
  ASSERT_TRUE(events.emit_to({TargetKind::app, ""}, "e", nullptr).ok());
  EXPECT_EQ(calls, (std::vector<std::string>{a + " null"}));
}

}  // namespace
}  // namespace orvel::event_bus
