#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ipc/webview_scripts.h"

namespace orvel::fakes {

// Records every script handed over, from any thread, with the document it is for; refuses them
// while `refuse` is set, as the shell does once its event loop has ended.
class FakeWebviewScripts final : public ipc::WebviewScripts {
 public:
  support::Status evaluate(const ipc::Document& document, std::string script) override {
    std::lock_guard lock(mutex_);
    if (refuse) return support::make_error(std::string(ipc::kScriptNotSent));
    handed_.emplace_back(document, std::move(script));
    return support::Unit{};
  }
  // (web-view label, script) in the order handed over.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> handed() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [document, script] : handed_) out.emplace_back(document.webview_label, script);
    return out;
  }
  // The documents the scripts were for, in the same order.
  [[nodiscard]] std::vector<ipc::Document> documents() const {
    std::lock_guard lock(mutex_);
    std::vector<ipc::Document> out;
    for (const auto& entry : handed_) out.push_back(entry.first);
    return out;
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
  std::vector<std::pair<ipc::Document, std::string>> handed_;
};

}  // namespace orvel::fakes
