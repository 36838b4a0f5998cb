#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/menus.h"

namespace orvel::fakes {

// A menu toolkit that records what it is asked to show and lets a test play the user who picks
// an item. The thread that makes it plays the main thread: it notes every call made on another.
class FakeMenuToolkit final : public platform::MenuToolkit {
 public:
  struct Popup {
    std::string window;
    platform::MenuEntry menu;
    std::optional<support::PixelPoint> at;
    PopupClosed on_closed;
    bool closed = false;
    bool taken_down = false;  // closed through its closer
  };
  struct About {
    std::string owner;  // empty: none
    platform::AboutBox box;
  };

  void on_activate(Activated activated) override { activated_ = std::move(activated); }
  support::Status set_menu_bar(platform::NativeWindow& window,
                               const platform::MenuEntry* menu) override {
    note("set_menu_bar");
    if (fail) return support::make_error(*fail);
    if (menu) {
      bars[std::string(window.label())] = *menu;
    } else {
      bars.erase(std::string(window.label()));
    }
    return support::Unit{};
  }
  support::Result<ClosePopup> popup(platform::NativeWindow& window, const platform::MenuEntry& menu,
                                    std::optional<support::PixelPoint> at,
                                    PopupClosed closed) override {
    note("popup");
    if (fail) return support::make_error(*fail);
    popups.push_back({std::string(window.label()), menu, at, std::move(closed)});
    return ClosePopup([this, index = popups.size() - 1] { close(index, true); });
  }
  // The user dismisses the pop-up (or picks from it): it closes.
  void dismiss(std::size_t index) { close(index, false); }
  void update_item(const platform::MenuEntry& item) override {
    note("update_item");
    updated_items.push_back(item);
  }
  void update_items(const platform::MenuEntry& menu) override {
    note("update_items");
    updated_menus.push_back(menu);
  }
  void perform(platform::NativeWindow& window, platform::WindowAction action) override {
    note("perform");
    performed.emplace_back(std::string(window.label()), action);
  }
  void show_about(platform::NativeWindow* owner, const platform::AboutBox& about) override {
    note("show_about");
    abouts.push_back({owner ? std::string(owner->label()) : std::string(), about});
  }

  // The calls made on another thread than the main one, by name.
  [[nodiscard]] std::vector<std::string> off_main_thread() const {
    const std::lock_guard lock(mutex_);
    return off_main_thread_;
  }

  // The user picks the item `id` in a menu that `window` shows.
  void pick(const std::string& window, platform::MenuNodeId id) const {
    if (activated_) activated_(window, id);
  }

  std::map<std::string, platform::MenuEntry> bars;  // by window label
  std::vector<Popup> popups;
  std::vector<platform::MenuEntry> updated_items;
  std::vector<platform::MenuEntry> updated_menus;
  std::vector<std::pair<std::string, platform::WindowAction>> performed;
  std::vector<About> abouts;
  std::optional<std::string> fail;  // the toolkit's text for every bar and pop-up

 private:
  void close(std::size_t index, bool taken_down) {
    Popup& popup = popups.at(index);
    if (popup.closed) return;
    popup.closed = true;
    popup.taken_down = taken_down;
    if (popup.on_closed) std::exchange(popup.on_closed, nullptr)();
  }
  void note(const char* call) {
    if (std::this_thread::get_id() == main_thread_) return;
    const std::lock_guard lock(mutex_);
    off_main_thread_.emplace_back(call);
  }

  Activated activated_;
  const std::thread::id main_thread_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  std::vector<std::string> off_main_thread_;
};

}  // namespace orvel::fakes
