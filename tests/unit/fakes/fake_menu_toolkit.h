#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/menus.h"

namespace orvel::fakes {

// A menu toolkit that records what it is asked to show and lets a test play the user who picks
// an item.
class FakeMenuToolkit final : public platform::MenuToolkit {
 public:
  struct Popup {
    std::string window;
    platform::MenuEntry menu;
    std::optional<support::PixelPoint> at;
  };
  struct About {
    std::string owner;  // empty: none
    platform::AboutBox box;
  };

  void on_activate(Activated activated) override { activated_ = std::move(activated); }
  support::Status set_menu_bar(platform::NativeWindow& window,
                               const platform::MenuEntry* menu) override {
    if (fail) return support::make_error(*fail);
    if (menu) {
      bars[std::string(window.label())] = *menu;
    } else {
      bars.erase(std::string(window.label()));
    }
    return support::Unit{};
  }
  support::Status popup(platform::NativeWindow& window, const platform::MenuEntry& menu,
                        std::optional<support::PixelPoint> at) override {
    if (fail) return support::make_error(*fail);
    popups.push_back({std::string(window.label()), menu, at});
    return support::Unit{};
  }
  void update_item(const platform::MenuEntry& item) override { updated_items.push_back(item); }
  void update_items(const platform::MenuEntry& menu) override { updated_menus.push_back(menu); }
  void perform(platform::NativeWindow& window, platform::WindowAction action) override {
    performed.emplace_back(std::string(window.label()), action);
  }
  void show_about(platform::NativeWindow* owner, const platform::AboutBox& about) override {
    abouts.push_back({owner ? std::string(owner->label()) : std::string(), about});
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
  Activated activated_;
};

}  // namespace orvel::fakes
