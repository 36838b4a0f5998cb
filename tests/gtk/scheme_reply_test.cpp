#include "platform/gtk/scheme_reply.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvel::platform::gtk {
namespace {

// The loop's thread as the tests play it: the test's own thread, running the posted tasks when the
// test says so.
class TestMainThread final : public MainThread {
 public:
  bool is_current() const override { return std::this_thread::get_id() == id_; }
  bool takes_work() const override {
    std::lock_guard lock(mutex_);
    return taking_;
  }
  bool post(support::UniqueFunction<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      if (taking_) {
        tasks_.push_back(std::move(task));
        return true;
      }
    }
    task = nullptr;
    return false;
  }
  void run_posted() {
    std::vector<support::UniqueFunction<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }
  void end() {
    std::lock_guard lock(mutex_);
    taking_ = false;
  }
  [[nodiscard]] std::thread::id id() const { return id_; }

 private:
  std::thread::id id_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  bool taking_ = true;
  std::vector<support::UniqueFunction<void()>> tasks_;
};

// A GObject standing in for the engine's request: where it was finished with a response, where it
// was failed, and where its last reference went.
struct Journal {
  std::mutex mutex;
  std::vector<std::thread::id> finished_on;
  std::vector<std::thread::id> failed_on;
  std::optional<std::thread::id> finalised_on;
};

SchemeResponder reply_for(Journal& journal, MainThread& main) {
  GObject* request = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_weak_ref(
      request,
      [](gpointer data, GObject*) {
        auto* journal = static_cast<Journal*>(data);
        std::lock_guard lock(journal->mutex);
        journal->finalised_on = std::this_thread::get_id();
      },
      &journal);
  auto reference = MainThreadRef<GObject>::share(request, main);
  g_object_unref(request);  // the engine lets go: the responder holds the last reference
  return scheme_reply(
      std::move(reference), main,
      [&journal](GObject*, SchemeResponse) {
        std::lock_guard lock(journal.mutex);
        journal.finished_on.push_back(std::this_thread::get_id());
      },
      [&journal](GObject*) {
        std::lock_guard lock(journal.mutex);
        journal.failed_on.push_back(std::this_thread::get_id());
      });
}

// An answer finishes the request with its response; a responder dropped unanswered fails it, so
// that the engine does not keep it.
TEST(SchemeReply, FinishesOrFailsAndLetsGoOfTheRequestOnTheMainThreadOnly) {
  enum class Where { main, worker };
  enum class Ends { answered, dropped };
  struct Case {
    Where where;
    Ends ends;
    bool loop_ended;
    bool finished;  // on the main thread, answered: with the response, dropped: failed
    bool let_go;    // on the main thread; otherwise kept until the process ends
  };
  const Case cases[] = {
      {Where::main, Ends::answered, false, true, true},
      {Where::main, Ends::dropped, false, true, true},
      {Where::worker, Ends::answered, false, true, true},
      {Where::worker, Ends::dropped, false, true, true},
      {Where::main, Ends::answered, true, false, true},
      {Where::main, Ends::dropped, true, false, true},
      {Where::worker, Ends::answered, true, false, false},
      {Where::worker, Ends::dropped, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "on the " << (c.where == Where::main ? "main" : "worker") << " thread, "
                 << (c.ends == Ends::answered ? "answered" : "dropped")
                 << (c.loop_ended ? ", after the loop ended" : ""));
    TestMainThread main;
    Journal journal;
    SchemeResponder responder = reply_for(journal, main);
    if (c.loop_ended) main.end();
    auto act = [&](SchemeResponder& held) {
      if (c.ends == Ends::answered) held(SchemeResponse{});
    };
    if (c.where == Where::main) {
      act(responder);
      responder = {};
    } else {
      // The worker keeps its (spent) responder until the main thread has run what it posted.
      std::promise<void> acted;
      std::promise<void> ran;
      std::thread worker([&, held = std::move(responder)]() mutable {
        act(held);
        acted.set_value();
        ran.get_future().wait();
      });
      acted.get_future().wait();
      {
        std::lock_guard lock(journal.mutex);
        EXPECT_TRUE(journal.finished_on.empty());
        EXPECT_TRUE(journal.failed_on.empty());
        EXPECT_FALSE(journal.finalised_on);
      }
      main.run_posted();
      ran.set_value();
      worker.join();
    }
    main.run_posted();
    std::lock_guard lock(journal.mutex);
    const std::vector<std::thread::id> on_main{main.id()};
    const bool answered = c.ends == Ends::answered;
    EXPECT_EQ(journal.finished_on,
              c.finished && answered ? on_main : std::vector<std::thread::id>{});
    EXPECT_EQ(journal.failed_on,
              c.finished && !answered ? on_main : std::vector<std::thread::id>{});
    EXPECT_EQ(journal.finalised_on, c.let_go ? std::optional(main.id()) : std::nullopt);
  }
}

}  // namespace
}  // namespace orvel::platform::gtk
