#include "shell/webview_script_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

#include "fakes/fake_windowing.h"

namespace orvel::shell {
namespace {

using Scripts = std::vector<std::string>;

struct QueueFixture : ::testing::Test {
  fakes::FakeWindowing loop;
  ipc::Documents documents;
  std::map<std::string, std::unique_ptr<fakes::FakeWindowing::Window>, std::less<>> windows;
  WebviewScriptQueue queue{loop, documents,
                           [this](std::string_view label) -> platform::NativeWindow* {
                             const auto it = windows.find(label);
                             return it == windows.end() ? nullptr : it->second.get();
                           }};
  const ipc::Document main{"main", 0};

  QueueFixture() {
    windows["main"] = std::make_unique<fakes::FakeWindowing::Window>("main");
    documents.identify("main", "main-0", "https://app.orvel.fr");
  }
  Scripts& ran() { return windows.at("main")->scripts; }
  void from_worker(std::string script, const ipc::Document& document) {
    std::thread([&] { ASSERT_TRUE(queue.evaluate(document, std::move(script)).ok()); }).join();
  }
  void from_worker(std::string script) { from_worker(std::move(script), main); }
};

TEST_F(QueueFixture, OnTheMainThreadWithNothingWaitingAScriptRunsAtOnce) {
  ASSERT_TRUE(queue.evaluate(main, "a").ok());
  EXPECT_EQ(ran(), Scripts{"a"});
  EXPECT_TRUE(loop.posted.empty());
}

// The windowing layer says which thread is the main one, wherever the queue was made.
TEST_F(QueueFixture, TheMainThreadIsTheOneTheWindowingLayerRuns) {
  loop.main_thread = std::thread::id();  // the loop runs on no thread of this test
  ASSERT_TRUE(queue.evaluate(main, "a").ok());
  EXPECT_TRUE(ran().empty());
  loop.run_posted();
  EXPECT_EQ(ran(), Scripts{"a"});
}

TEST_F(QueueFixture, WorkersScriptsWaitForTheLoopAndAreNotOvertakenByTheMainThread) {
  from_worker("1");
  from_worker("2");
  ASSERT_TRUE(queue.evaluate(main, "3").ok());  // main thread, but two are waiting
  EXPECT_TRUE(ran().empty());
  loop.run_posted();
  EXPECT_EQ(ran(), (Scripts{"1", "2", "3"}));
  ASSERT_TRUE(queue.evaluate(main, "4").ok());  // nothing waits any more
  EXPECT_EQ(ran().back(), "4");
}

TEST_F(QueueFixture, FailsWhenTheLoopNoLongerTakesWork) {
  loop.refuse_posts = true;
  std::thread([&] {
    const auto sent = queue.evaluate(main, "lost");
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().message, "failed to send message to the webview");
  }).join();
  loop.refuse_posts = false;
  from_worker("next");
  loop.run_posted();
  EXPECT_EQ(ran(), Scripts{"next"});  // the refused script left nothing behind
}

TEST_F(QueueFixture, AScriptForAWebviewThatIsGoneIsDropped) {
  from_worker("late");
  windows.clear();
  loop.run_posted();  // nothing to run it in, and no crash
  EXPECT_TRUE(queue.evaluate(main, "none").ok());
}

TEST_F(QueueFixture, AScriptForADocumentThatHasEndedByItsTurnIsDropped) {
  from_worker("for the first document");
  windows["other"] = std::make_unique<fakes::FakeWindowing::Window>("other");
  documents.identify("other", "other-0", "https://app.orvel.fr");
  from_worker("for the other web view", {"other", 0});
  documents.end_current("main");  // committed while the scripts waited
  documents.identify("main", "main-1", "https://app.orvel.fr");
  const ipc::Document second{"main", 1};
  from_worker("for the second document", second);
  loop.run_posted();
  EXPECT_EQ(ran(), Scripts{"for the second document"});
  EXPECT_EQ(windows.at("other")->scripts, Scripts{"for the other web view"});

  // On the main thread too, and a script made for a later document than the one shown (none is
  // ever made) is not run either.
  ASSERT_TRUE(queue.evaluate(main, "late").ok());
  ASSERT_TRUE(queue.evaluate({"main", 2}, "early").ok());
  ASSERT_TRUE(queue.evaluate(second, "now").ok());
  EXPECT_EQ(ran(), (Scripts{"for the second document", "now"}));
}

// The engine may already show the next document when the shell hands a script on: each script goes
// to the layer with its document's token, which the layer runs it under; a document not named yet
// gets nothing.
TEST_F(QueueFixture, AScriptGoesWithItsDocumentsTokenAndNotBeforeTheDocumentIsNamed) {
  ASSERT_TRUE(queue.evaluate(main, "first()").ok());
  documents.end_current("main");
  const ipc::Document committed{"main", 1};
  ASSERT_TRUE(queue.evaluate(committed, "early()").ok());  // committed, not named
  documents.identify("main", "main-1", "null");
  ASSERT_TRUE(queue.evaluate(committed, "named()").ok());
  EXPECT_EQ(ran(), (Scripts{"first()", "named()"}));
  EXPECT_EQ(windows.at("main")->script_documents, (Scripts{"main-0", "main-1"}));
}

}  // namespace
}  // namespace orvel::shell
