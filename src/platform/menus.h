#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windowing.h"
#include "support/geometry.h"
#include "support/result.h"
#include "support/unique_function.h"

// Native menus: menu bars above a window's web view and pop-up menus. The core keeps the menus
// themselves and describes what to show as entries; the toolkit realises them as often as they are
// shown (a menu can be the bar of several windows and a pop-up at once) and keeps every
// realisation up to date. Main thread only.
namespace orvel::platform {

// The keys an accelerator can name besides letters, digits and function keys.
enum class NamedKey : std::uint8_t {
  backquote,
  backslash,
  bracket_left,
  bracket_right,
  comma,
  equal,
  minus,
  period,
  quote,
  semicolon,
  slash,
  backspace,
  caps_lock,
  delete_key,
  end,
  enter,
  escape,
  home,
  insert,
  page_down,
  page_up,
  print_screen,
  scroll_lock,
  num_lock,
  pause,
  space,
  tab,
  arrow_down,
  arrow_left,
  arrow_right,
  arrow_up,
  numpad_add,
  numpad_subtract,
  numpad_multiply,
  numpad_divide,
  numpad_decimal,
  numpad_enter,
  numpad_equal,
};

struct AcceleratorKey {
  enum class Group : std::uint8_t { letter, digit, function, numpad_digit, named };
  Group group = Group::letter;
  // 'A' to 'Z', '0' to '9', 1 to 24 (F1 to F24), 0 to 9, or a NamedKey.
  std::uint8_t value = 'A';
  friend bool operator==(const AcceleratorKey&, const AcceleratorKey&) = default;
};

// A key with the modifiers held, that activates an item without opening its menu.
struct Accelerator {
  enum Modifier : std::uint8_t { alt = 1, ctrl = 2, shift = 4, super = 8 };
  std::uint8_t modifiers = 0;
  AcceleratorKey key;
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// An item's picture: RGBA pixels, four bytes a pixel, row after row; the bytes fit the size.
struct MenuImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const MenuImage&, const MenuImage&) = default;
};

// Names one menu or item of the core for as long as it lives.
using MenuNodeId = std::uint64_t;

// What to show for one menu or item.
struct MenuEntry {
  enum class Kind { menu, item, check, submenu, separator };
  MenuNodeId id = 0;
  Kind kind = Kind::item;
  std::string text;  // '&' marks the next character as the access key; "&&" is a plain '&'
  bool enabled = true;
  bool checked = false;  // check items
  std::optional<Accelerator> accelerator;
  std::shared_ptr<const MenuImage> icon;  // none: no picture
  std::vector<MenuEntry> items;           // a menu's or submenu's, in order
};

// What a built-in item does to the window that shows its menu.
enum class WindowAction {
  copy,
  cut,
  paste,
  select_all,
  undo,
  redo,
  minimize,
  maximize,
  hide,
  close,  // a close request, as the window manager's close button makes it
};

// A small window that tells the user about the application; it does not block the loop.
struct AboutBox {
  std::string title;
  std::string text;
};

class MenuToolkit {
 public:
  // (label of the window that shows the menu, the item). Runs on the main thread.
  using Activated = std::function<void(std::string_view, MenuNodeId)>;

  // Takes a pop-up menu down if it is still open, as if the user dismissed it; does nothing once
  // it has closed. Main thread.
  using ClosePopup = support::UniqueFunction<void()>;
  // Runs once, on the main thread, when a pop-up menu has closed; nothing may be thrown from it.
  using PopupClosed = support::UniqueFunction<void()>;

  virtual ~MenuToolkit() = default;

  // Where the user's choices go; set once, before any menu is shown.
  virtual void on_activate(Activated activated) = 0;
  // Shows `menu` (of kind menu) as the window's menu bar, above its web view, in place of the bar
  // it had; nullptr takes the bar away. The bar's accelerators work while the window has the
  // focus.
  [[nodiscard]] virtual support::Status set_menu_bar(NativeWindow& window,
                                                     const MenuEntry* menu) = 0;
  // Brings the window to the front and opens `menu` as a pop-up menu with its top-left corner at
  // `at` (relative to the top-left corner of the window's client area, the web view), or at the
  // mouse pointer. Returns once the menu is open, with its closer; the user's choice comes through
  // the activation, and `closed` runs once the menu has closed, however it closed.
  [[nodiscard]] virtual support::Result<ClosePopup> popup(NativeWindow& window,
                                                          const MenuEntry& menu,
                                                          std::optional<support::PixelPoint> at,
                                                          PopupClosed closed) = 0;
  // An item's text, state, accelerator or picture changed: every realisation of `item.id` shows
  // it. Its items are not looked at.
  virtual void update_item(const MenuEntry& item) = 0;
  // The items of a menu or submenu changed: every realisation of `menu.id` shows `menu.items`.
  virtual void update_items(const MenuEntry& menu) = 0;
  // Does what a built-in item does, to `window`.
  virtual void perform(NativeWindow& window, WindowAction action) = 0;
  virtual void show_about(NativeWindow* owner, const AboutBox& about) = 0;
};

// An item text with '&' access keys ("&Copy", "Fish && Chips") in the form of a toolkit whose
// mnemonic marker is `marker`: "&x" becomes the marker and 'x', "&&" a plain '&', a marker in the
// text is doubled (a plain character, also after '&'), and a lone '&' at the end stays.
[[nodiscard]] inline std::string with_mnemonic_marker(std::string_view text, char marker) {
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&' && i + 1 < text.size()) {
      const char next = text[++i];
      if (next == '&') {
        out += '&';
      } else {
        out += marker;
        out += next;
      }
      continue;
    }
    if (c == marker) out += marker;
    out += c;
  }
  return out;
}

}  // namespace orvel::platform
