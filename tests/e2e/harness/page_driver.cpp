/*
 * Queues command calls for a page and matches the outcomes the page posts back by id. The page's
 * request to /driver/next marks it ready and takes the oldest queued call, or an empty body when
 * none waits. Its post to /driver/result files the outcome under the call's id. `invoke` queues a
 * call and blocks on the shared condition variable until that id's outcome arrives. `invoke_until`
 * repeats `invoke` until a test holds or time runs out.
 */
#include "harness/page_driver.h"

#include <thread>

namespace orvel::e2e {

PageDriver::PageDriver(LoopbackServer& server) {
  server.serve_page("/dashboard/", "driver.html");
  server.route("/driver/next", [this](const HttpRequest&) {
    std::lock_guard lock(mutex_);
    ready_ = true;
    changed_.notify_all();
    HttpResponse response{.content_type = "application/json"};
    if (!calls_.empty()) {
      response.body = calls_.front();
      calls_.pop_front();
    }
    return response;
  });
  server.route("/driver/result", [this](const HttpRequest& request) {
    // With exceptions off, malformed JSON parses to a discarded value, so such a post is still
    // answered "ok" but is stored nowhere.
    auto result = nlohmann::json::parse(request.body, nullptr, false);
    std::lock_guard lock(mutex_);
    if (result.is_object() && result.contains("id")) {
      const auto id = result["id"].get<std::uint64_t>();
      result.erase("id");
      results_[id] = std::move(result);
      changed_.notify_all();
    }
    return HttpResponse{.body = "ok"};
  });
}

bool PageDriver::wait_ready(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return ready_; });
}

nlohmann::json PageDriver::invoke(const std::string& command, const nlohmann::json& args,
                                  std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const std::uint64_t id = next_id_++;
  calls_.push_back(nlohmann::json{{"id", id}, {"command", command}, {"args", args}}.dump());
  if (!changed_.wait_for(lock, timeout, [&] { return results_.contains(id); }))
    return {{"timeout", true}};
  auto result = std::move(results_[id]);
  results_.erase(id);
  return result;
}

nlohmann::json PageDriver::invoke_until(const std::string& command, const nlohmann::json& args,
                                        const nlohmann::json& expected,
                                        std::chrono::milliseconds timeout) {
  return invoke_until(
      command, args,
      [&](const nlohmann::json& outcome) {
        // The whole outcome must equal {"ok": expected}, so an outcome carrying any further key
        // never matches.
        return outcome == nlohmann::json{{"ok", expected}};
      },
      timeout);
}

nlohmann::json PageDriver::invoke_until(const std::string& command, const nlohmann::json& args,
                                        const std::function<bool(const nlohmann::json&)>& done,
                                        std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  nlohmann::json outcome;
  // The loop always makes at least one call, even with a zero timeout. Each call keeps invoke's
  // own 30 s limit, so the loop can run past `timeout`.
  do {
    outcome = invoke(command, args);
    if (done(outcome)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return outcome;
}

}  // namespace orvel::e2e
