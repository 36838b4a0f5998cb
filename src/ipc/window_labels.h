#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::ipc {

// A web view by its label and its window's.
struct WebviewEntry {
  std::string window_label;
  std::string label;
  friend bool operator==(const WebviewEntry&, const WebviewEntry&) = default;
};

// The labels of the windows and web views the shell created, in creation order, as commands read
// them. Callable from any thread; the native objects themselves stay on the main thread.
class WindowLabels {
 public:
  static constexpr std::string_view kServiceName = "window labels";
  virtual ~WindowLabels() = default;

  [[nodiscard]] virtual std::vector<std::string> windows() const = 0;
  [[nodiscard]] virtual std::vector<WebviewEntry> webviews() const = 0;
  [[nodiscard]] virtual bool has_window(std::string_view label) const = 0;
  // The window that holds the web view `label`; none when there is no such web view.
  [[nodiscard]] virtual std::optional<std::string> window_of_webview(
      std::string_view label) const = 0;
};

}  // namespace orvel::ipc
