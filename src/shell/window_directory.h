#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "events/events.h"

namespace orvel::shell {

// A web view by its label and its window's.
struct WebviewEntry {
  std::string window_label;
  std::string label;
  friend bool operator==(const WebviewEntry&, const WebviewEntry&) = default;
};

// The labels of the windows and web views the shell created, in creation order, readable from any
// thread. The native objects themselves stay on the main thread. Emits visit the web views here.
class WindowDirectory final : public events::WebviewDirectory {
 public:
  void add(std::string window_label, std::string webview_label);
  // Forgets the window and every web view in it.
  void remove_window(std::string_view window_label);

  [[nodiscard]] std::vector<std::string> windows() const;
  [[nodiscard]] std::vector<WebviewEntry> webviews() const;
  [[nodiscard]] bool has_window(std::string_view label) const;
  // The window that holds the web view `label`; none when there is no such web view.
  [[nodiscard]] std::optional<std::string> window_of_webview(std::string_view label) const;

  void with_webviews(
      const std::function<void(std::span<const std::string_view>)>& visit) const override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> windows_;
  std::vector<WebviewEntry> webviews_;
};

}  // namespace orvel::shell
