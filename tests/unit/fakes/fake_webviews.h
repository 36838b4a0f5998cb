#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "event_bus/events.h"
#include "ipc/webview_scripts.h"

namespace orvel::fakes {

// Web views as the event registry sees them: their labels, and the scripts handed to them in
// order. Can be told to stop taking scripts, as a loop that has ended does.
class FakeWebviews final : public ipc::WebviewScripts, public event_bus::WebviewDirectory {
 public:
  explicit FakeWebviews(std::vector<std::string> labels = {"main"}) : labels_(std::move(labels)) {}

  support::Status evaluate(const ipc::Document& document, std::string script) override {
    std::lock_guard lock(mutex_);
    if (accepted_left_ && (*accepted_left_)-- == 0) {
      accepted_left_ = 0;
      return support::make_error(std::string(ipc::kScriptNotSent));
    }
    scripts_.emplace_back(document.webview_label, std::move(script));
    documents_.push_back(document);
    return support::Unit{};
  }
  void with_webviews(
      const std::function<void(std::span<const std::string_view>)>& visit) const override {
    std::vector<std::string_view> labels(labels_.begin(), labels_.end());
    visit(labels);
  }

  // Scripts after the next `count` are refused.
  void refuse_after(int count) { accepted_left_ = count; }
  void take_scripts_again() { accepted_left_.reset(); }
  // The (web view, script) pairs handed over since the last call.
  std::vector<std::pair<std::string, std::string>> take() {
    std::lock_guard lock(mutex_);
    documents_.clear();
    return std::exchange(scripts_, {});
  }
  // The documents of the scripts handed over since the last `take`, in order.
  std::vector<ipc::Document> documents() {
    std::lock_guard lock(mutex_);
    return documents_;
  }

 private:
  std::vector<std::string> labels_;
  std::mutex mutex_;
  std::optional<int> accepted_left_;
  std::vector<std::pair<std::string, std::string>> scripts_;
  std::vector<ipc::Document> documents_;
};

}  // namespace orvel::fakes
