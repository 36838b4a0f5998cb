#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace orvel::e2e {

// A point where the test server's answers wait for the test, midway through their body (as
// `HttpResponse::before_cut`). Released for good by `release` or the destructor, so that the
// server can stop however the test ends: declare it after the server.
class ServerPause {
 public:
  ServerPause() = default;
  ~ServerPause() { release(); }
  ServerPause(const ServerPause&) = delete;
  ServerPause& operator=(const ServerPause&) = delete;

  // What an answer calls to wait here.
  [[nodiscard]] std::function<void()> hold();
  // Whether an answer has reached the pause within `timeout`.
  [[nodiscard]] bool wait_held(std::chrono::milliseconds timeout);
  void release();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
};

}  // namespace orvel::e2e
