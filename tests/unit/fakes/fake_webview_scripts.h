#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ipc/webview_scripts.h"

namespace orvel::fakes {

// Records every script handed over, from any thread; refuses them while `refuse` is set, as the
// shell does once its event loop has ended.
class FakeWebviewScripts final : public ipc::WebviewScripts {
 public:
  support::Status evaluate(std::string_view webview_label, std::string script) override {
    std::lock_guard lock(mutex_);
    if (refuse) return support::make_error(std::string(ipc::kScriptNotSent));
    handed_.emplace_back(std::string(webview_label), std::move(script));
    return support::Unit{};
  }
  // (web-view label, script) in the order handed over.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> handed() const {
    std::lock_guard lock(mutex_);
    return handed_;
  }
  // The scripts alone.
  [[nodiscard]] std::vector<std::string> scripts() const {
    std::vector<std::string> out;
    for (auto& entry : handed()) out.push_back(std::move(entry.second));
    return out;
  }

  bool refuse = false;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> handed_;
};

}  // namespace orvel::fakes
