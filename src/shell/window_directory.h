#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "event_bus/events.h"
#include "ipc/window_labels.h"
#include "support/mutex.h"

namespace orvel::shell {

// The labels of the windows and web views the shell created, in creation order, readable from any
// thread: the commands read them here, and emits visit the web views here. The native objects
// themselves stay on the main thread.
class WindowDirectory final : public event_bus::WebviewDirectory, public ipc::WindowLabels {
 public:
  void add(std::string window_label, std::string webview_label);
  // Forgets the window and every web view in it.
  void remove_window(std::string_view window_label);

  [[nodiscard]] std::vector<std::string> windows() const override;
  [[nodiscard]] std::vector<ipc::WebviewEntry> webviews() const override;
  [[nodiscard]] bool has_window(std::string_view label) const override;
  [[nodiscard]] std::optional<std::string> window_of_webview(std::string_view label) const override;

  void with_webviews(
      const std::function<void(std::span<const std::string_view>)>& visit) const override;

 private:
  mutable support::Mutex mutex_;
  std::vector<std::string> windows_ ORVEL_GUARDED_BY(mutex_);
  std::vector<ipc::WebviewEntry> webviews_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::shell
