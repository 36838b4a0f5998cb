#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/windowing.h"

namespace orvel::fakes {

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
    void evaluate_script(std::string_view script) override { scripts.emplace_back(script); }
    std::vector<std::string> scripts;

   private:
    std::string label_;
  };

  // Runs `ready`, then the test's script for the running loop; returns the code given to exit(), or
  // -1 when nothing asked the loop to end.
  int run(std::function<void()> ready) override {
    ready();
    if (while_running) while_running(*this);
    return exit_code.value_or(-1);
  }
  void exit(int code) override {
    if (!exit_code) exit_code = code;
  }
  // Tasks wait until the test runs them, as the main loop would.
  void post(std::function<void()> task) override {
    std::lock_guard lock(posted_mutex);
    posted.push_back(std::move(task));
  }
  void run_posted() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(posted_mutex);
      tasks.swap(posted);
    }
    for (auto& task : tasks) task();
  }
  support::Result<std::unique_ptr<platform::NativeWindow>> create_window(
      const platform::WindowSpec& window, const platform::WebViewSpec& webview,
      platform::WindowEvents& events) override {
    if (fail_create) return support::make_error(*fail_create);
    created.push_back({window, webview});
    events_[window.label] = &events;
    return std::unique_ptr<platform::NativeWindow>(std::make_unique<Window>(window.label));
  }
  std::string local_origin(std::string_view scheme, bool) const override {
    return std::string(scheme) + "://localhost";
  }

  // The user closes a window.
  void close(const std::string& label) { events_.at(label)->window_destroyed(label); }

  std::vector<Created> created;
  std::mutex posted_mutex;
  std::vector<std::function<void()>> posted;
  std::optional<std::string> fail_create;
  std::optional<int> exit_code;
  std::function<void(FakeWindowing&)> while_running;

 private:
  std::map<std::string, platform::WindowEvents*> events_;
};

}  // namespace orvel::fakes
