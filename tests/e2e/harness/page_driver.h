#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "harness/http_server.h"

namespace orvel::e2e {

// Lets a test call commands from inside the page, one after another: the page (pages/driver.html,
// served at "/dashboard/") fetches the next call over loopback, runs it through the bridge and
// posts its outcome back.
class PageDriver {
 public:
  explicit PageDriver(LoopbackServer& server);
  PageDriver(const PageDriver&) = delete;
  PageDriver& operator=(const PageDriver&) = delete;

  // Waits until the page asks for its first call.
  [[nodiscard]] bool wait_ready(std::chrono::milliseconds timeout);
  // {"ok": answer} or {"error": failure}; {"timeout": true} when the page did not answer.
  [[nodiscard]] nlohmann::json invoke(const std::string& command,
                                      const nlohmann::json& args = nlohmann::json::object(),
                                      std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Calls `command` until its answer is `expected`, for states the window manager changes later.
  // Answers the last outcome.
  nlohmann::json invoke_until(const std::string& command, const nlohmann::json& args,
                              const nlohmann::json& expected,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Calls `command` until `done` holds for its outcome ({"ok": ...} or {"error": ...}). Answers
  // the last outcome.
  nlohmann::json invoke_until(const std::string& command, const nlohmann::json& args,
                              const std::function<bool(const nlohmann::json&)>& done,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::uint64_t next_id_ = 0;
  std::deque<std::string> calls_;                    // JSON texts waiting for the page
  std::map<std::uint64_t, nlohmann::json> results_;  // by call id
};

}  // namespace orvel::e2e
