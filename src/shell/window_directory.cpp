/*
 * Keeps the labels of windows and web views under one mutex, so any thread can read or change
 * them. Each method holds the lock for its whole body, and the getters hand back copies.
 * with_webviews instead lends views of the labels for the length of one visit. add records a
 * window label only once, but appends a web view entry on every call, and remove_window drops the
 * window together with all of its entries.
 */
#include "shell/window_directory.h"

#include <algorithm>
#include <utility>

namespace orvel::shell {

void WindowDirectory::add(std::string window_label, std::string webview_label) {
  const support::MutexLock lock(mutex_);
  // A second web view in an existing window adds no second window label.
  if (std::ranges::find(windows_, window_label) == windows_.end()) windows_.push_back(window_label);
  webviews_.push_back({std::move(window_label), std::move(webview_label)});
}

void WindowDirectory::remove_window(std::string_view window_label) {
  const support::MutexLock lock(mutex_);
  std::erase(windows_, window_label);
  // Every entry of that window goes, whatever its web view label.
  std::erase_if(webviews_,
                [&](const ipc::WebviewEntry& e) { return e.window_label == window_label; });
}

std::vector<std::string> WindowDirectory::windows() const {
  const support::MutexLock lock(mutex_);
  return windows_;
}

std::vector<ipc::WebviewEntry> WindowDirectory::webviews() const {
  const support::MutexLock lock(mutex_);
  return webviews_;
}

bool WindowDirectory::has_window(std::string_view label) const {
  const support::MutexLock lock(mutex_);
  return std::ranges::find(windows_, label) != windows_.end();
}

std::optional<std::string> WindowDirectory::window_of_webview(std::string_view label) const {
  const support::MutexLock lock(mutex_);
  // If a web view label were added twice, the first entry is the one found.
  const auto it = std::ranges::find(webviews_, label, &ipc::WebviewEntry::label);
  if (it == webviews_.end()) return std::nullopt;
  return it->window_label;
}

void WindowDirectory::with_webviews(
    const std::function<void(std::span<const std::string_view>)>& visit) const {
  // Held during the visit: no web view comes or goes while an emit hands out its scripts.
  const support::MutexLock lock(mutex_);
  // The views point into webviews_ and stay valid only while the lock is held, so visit must not
  // keep them past its return.
  std::vector<std::string_view> labels;
  labels.reserve(webviews_.size());
  for (const auto& entry : webviews_) labels.emplace_back(entry.label);
  visit(labels);
}

}  // namespace orvel::shell
