#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/signal.h"
#include "platform/windowing.h"

namespace orvel::fakes {

// What closures did to the native web view, and how many native references were taken and released.
struct NativeJournal {
  int acquired = 0;
  int released = 0;
  std::function<platform::RequestDecision(const platform::MediaRequest&)> media_handler;
  std::vector<std::pair<platform::MediaKind, std::string>> states;  // in the order set
};

class FakeNativeWebview final : public platform::NativeWebview {
 public:
  explicit FakeNativeWebview(NativeJournal& journal) : journal_(journal) { ++journal_.acquired; }
  ~FakeNativeWebview() override { ++journal_.released; }
  FakeNativeWebview(const FakeNativeWebview&) = delete;
  FakeNativeWebview& operator=(const FakeNativeWebview&) = delete;
  support::Status set_media_request_handler(
      std::function<platform::RequestDecision(const platform::MediaRequest&)> handler) override {
    journal_.media_handler = std::move(handler);
    return support::Unit{};
  }
  support::Status set_permission_state(platform::MediaKind kind, std::string_view origin,
                                       platform::PermissionState) override {
    journal_.states.emplace_back(kind, std::string(origin));
    return support::Unit{};
  }

 private:
  NativeJournal& journal_;
};

// A windowing layer that records what it is asked to create and lets a test play the user.
class FakeWindowing final : public platform::Windowing {
 public:
  struct Created {
    platform::WindowSpec window;
    platform::WebViewSpec webview;
  };

  class Window final : public platform::NativeWindow {
   public:
    explicit Window(std::string label) : label_(std::move(label)) {}
    std::string_view label() const override { return label_; }
    void evaluate_script(std::string_view document_token, std::string_view script) override {
      scripts.emplace_back(script);
      script_documents.emplace_back(document_token);
    }
    void load_url(std::string_view url) override { loaded.emplace_back(url); }
    bool with_native_webview(
        const std::function<void(platform::NativeWebview&)>& closure) override {
      FakeNativeWebview native(*journal);
      closure(native);
      return true;
    }
    std::vector<std::string> scripts;
    std::vector<std::string> script_documents;  // the token each script was meant for
    std::vector<std::string> loaded;            // the addresses load_url was given, in order
    std::shared_ptr<NativeJournal> journal = std::make_shared<NativeJournal>();

   private:
    std::string label_;
  };

  // Runs `ready`, then the test's script for the running loop, then drops what is still posted;
  // returns the code given to exit(), or
  // -1 when nothing asked the loop to end.
  int run(std::function<void()> ready) override {
    ready();
    if (while_running) while_running(*this);
    drop_posted();  // as the real loop does with tasks still waiting at its end
    return exit_code.value_or(-1);
  }
  // As the real loop does, it takes no more work once it has been asked to end.
  void exit(int code) override {
    posts.change([&] {
      if (!exit_code) exit_code = code;
    });
  }
  bool is_current() const override { return std::this_thread::get_id() == main_thread; }
  // Tasks wait until the test runs them, as the main loop would.
  bool post(support::UniqueFunction<void()> task) override {
    const bool taken = posts.change([&] {
      if (refuse_posts || exit_code) return false;
      posted.push_back(std::move(task));
      return true;
    });
    task = nullptr;  // a refused task is dropped outside the lock, as it may post again
    return taken;
  }
  // Waits until at least `count` tasks wait for the loop (a worker's question has arrived).
  [[nodiscard]] bool wait_posted(std::size_t count = 1) {
    return posts.wait([&] { return posted.size() >= count; });
  }
  // The loop ends with tasks still waiting: they are destroyed without running.
  void drop_posted() {
    std::vector<support::UniqueFunction<void()>> tasks;
    posts.change([&] { tasks.swap(posted); });
  }
  void run_posted() {
    std::vector<support::UniqueFunction<void()>> tasks;
    posts.change([&] { tasks.swap(posted); });
    for (auto& task : tasks) task();
  }
  support::Result<std::unique_ptr<platform::NativeWindow>> create_window(
      const platform::WindowSpec& window, const platform::WebViewSpec& webview,
      platform::WindowEvents& events) override {
    if (fail_create) return support::make_error(*fail_create);
    created.push_back({window, webview});
    events_[window.label] = &events;
    auto native = std::make_unique<Window>(window.label);
    journals[window.label] = native->journal;
    return std::unique_ptr<platform::NativeWindow>(std::move(native));
  }
  std::string local_origin(std::string_view scheme, bool) const override {
    return std::string(scheme) + "://localhost";
  }

  // The user closes a window.
  void close(const std::string& label) { events_.at(label)->window_destroyed(label); }
  // The windowing layer reports what happened to a window.
  platform::WindowEvents& events_of(const std::string& label) { return *events_.at(label); }
  // The user drops files on a window.
  void drop(const std::string& label, std::vector<std::string> paths,
            support::PhysicalPosition position = {}) {
    events_of(label).file_drag(label, {.phase = platform::FileDrag::Phase::drop,
                                       .paths = std::move(paths),
                                       .position = position});
  }

  std::vector<Created> created;
  std::map<std::string, std::shared_ptr<NativeJournal>> journals;  // by window label
  Signal posts;  // guards `posted` and `exit_code`
  std::vector<support::UniqueFunction<void()>> posted;
  bool refuse_posts = false;  // the loop no longer takes work
  std::optional<std::string> fail_create;
  std::optional<int> exit_code;
  std::function<void(FakeWindowing&)> while_running;
  std::thread::id main_thread = std::this_thread::get_id();  // the thread that made the layer

 private:
  std::map<std::string, platform::WindowEvents*> events_;
};

// A factory that hands out `fake` once, for run_app.
inline platform::WindowingFactory windowing_factory(std::unique_ptr<FakeWindowing> fake) {
  auto shared = std::make_shared<std::unique_ptr<FakeWindowing>>(std::move(fake));
  return [shared]() -> support::Result<std::unique_ptr<platform::Windowing>> {
    return std::unique_ptr<platform::Windowing>(std::move(*shared));
  };
}

}  // namespace orvel::fakes
