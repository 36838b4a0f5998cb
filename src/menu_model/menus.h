#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu_model/handler_channels.h"
#include "menu_model/node.h"
#include "platform/menus.h"
#include "platform/windowing.h"
#include "support/result.h"

namespace orvel::menu_model {

// The application's menus: the objects the page made, what each window shows, the handler
// channels, and what happens when the user picks an item. Main thread, except where a member
// says otherwise.
class Menus {
 public:
  static constexpr std::string_view kServiceName = "menus";
  struct Platform {
    platform::MenuToolkit* toolkit = nullptr;  // none: menus are kept but never shown
    platform::Windowing* loop = nullptr;       // quitting
    platform::WindowLookup* windows = nullptr;
    std::function<std::vector<std::string>()> window_labels;  // the windows there are
  };

  explicit Menus(Platform platform);
  ~Menus();
  Menus(const Menus&) = delete;
  Menus& operator=(const Menus&) = delete;

  // A new menu or item under the page's `id`, or under an id of the system's own, distinct from
  // every other it chose in this process. Any thread.
  [[nodiscard]] std::shared_ptr<Node> make(ItemKind kind, std::optional<std::string> id);
  // Any thread.
  [[nodiscard]] HandlerChannels& handlers() { return handlers_; }
  // The application ends: every handler channel lets go (and the page hears their end).
  void end_handlers() { handlers_.clear(); }

  // Every window and pop-up that shows the node shows its new text, state, accelerator or icon.
  void changed(const Node& node);
  // ... or the container's new items.
  void items_changed(const Node& container);

  [[nodiscard]] platform::NativeWindow* window(std::string_view label) const;

  // The menu becomes the application menu: the bar of every window that has no menu of its own.
  // Answers the previous application menu (nullptr when there was none).
  [[nodiscard]] support::Result<std::shared_ptr<Node>> set_app_menu(std::shared_ptr<Node> menu);
  // The menu becomes the window's own bar. Answers the menu the window showed before (its own or
  // the application menu; nullptr when none).
  [[nodiscard]] support::Result<std::shared_ptr<Node>> set_window_menu(
      platform::NativeWindow& window, std::shared_ptr<Node> menu);
  // Opens the menu or submenu as a pop-up on the window, at `at` or at the pointer, and gives its
  // closer; `closed` runs once it has closed (at once when no toolkit shows menus).
  [[nodiscard]] support::Result<platform::MenuToolkit::ClosePopup> popup(
      platform::NativeWindow& window, const Node& menu, std::optional<support::PixelPoint> at,
      platform::MenuToolkit::PopupClosed closed);

  // A new window shows the application menu, when there is one; a closed one shows nothing.
  void window_created(std::string_view label);
  void window_closed(std::string_view label);

  // The user picked an item in a menu shown by the window: a check item toggles, then the item's
  // id goes to its handler channel; a built-in item does its work instead.
  void activated(std::string_view window, platform::MenuNodeId key) noexcept;

 private:
  struct Shown {
    std::shared_ptr<Node> menu;
    bool app = false;  // the application menu, not the window's own
  };
  [[nodiscard]] support::Status show(platform::NativeWindow& window, const Node& menu);
  void act(std::string_view window, const Node& item);

  Platform platform_;
  std::shared_ptr<NodeRegistry> registry_ = std::make_shared<NodeRegistry>();
  HandlerChannels handlers_;
  std::atomic<std::uint64_t> next_id_ = 1;
  std::shared_ptr<Node> app_menu_;
  std::map<std::string, Shown, std::less<>> shown_;  // by window label
};

}  // namespace orvel::menu_model
