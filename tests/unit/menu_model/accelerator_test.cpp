/*
 * Table-driven checks of two text conversions for menus: an accelerator string parsed into
 * modifier bits plus one key, and ampersand access keys turned into a toolkit's marker character.
 */
#include "menu_model/accelerator.h"

#include <gtest/gtest.h>

namespace orvel::menu_model {
namespace {

using platform::Accelerator;
using platform::AcceleratorKey;
using Group = AcceleratorKey::Group;

// Going by the cases, any number of modifiers come first, with case and spaces ignored and aliases
// merged; exactly one known key must end the text, or the parse gives nullopt.
TEST(MenuAccelerators, ModifiersThenOneKeyOrNoAcceleratorAtAll) {
  const auto key = [](Group group, int value) {
    return AcceleratorKey{group, static_cast<std::uint8_t>(value)};
  };
  const auto of = [](std::uint8_t modifiers, AcceleratorKey k) {
    return std::optional<Accelerator>(Accelerator{modifiers, k});
  };
  constexpr std::uint8_t ctrl = Accelerator::ctrl, shift = Accelerator::shift,
                         alt = Accelerator::alt, super = Accelerator::super;
  // Each case pairs the text with the expected result; the text is streamed on failure to name the
  // case.
  const std::pair<const char*, std::optional<Accelerator>> cases[] = {
      {"Ctrl+Shift+K", of(ctrl | shift, key(Group::letter, 'K'))},
      {" ctrl + k ", of(ctrl, key(Group::letter, 'K'))},
      {"CmdOrCtrl+S", of(ctrl, key(Group::letter, 'S'))},
      {"commandorcontrol+KeyS", of(ctrl, key(Group::letter, 'S'))},
      {"Option+Digit1", of(alt, key(Group::digit, '1'))},
      {"Super+Cmd+Command+0", of(super, key(Group::digit, '0'))},
      {"Alt+F4", of(alt, key(Group::function, 4))},
      {"F24", of(0, key(Group::function, 24))},
      {"Shift+Numpad7", of(shift, key(Group::numpad_digit, 7))},
      {"Ctrl+Enter", of(ctrl, key(Group::named, static_cast<int>(platform::NamedKey::enter)))},
      {"Ctrl+=", of(ctrl, key(Group::named, static_cast<int>(platform::NamedKey::equal)))},
      {"Control+ArrowUp",
       of(ctrl, key(Group::named, static_cast<int>(platform::NamedKey::arrow_up)))},
      {"K+Ctrl", std::nullopt},
      {"", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"Ctrl++", std::nullopt},
      {"+K", std::nullopt},
      {"Ctrl+Shift", std::nullopt},
      {"Foo+K", std::nullopt},
      {"Ctrl+Foo", std::nullopt},
      {"Ctrl+F25", std::nullopt},
      {"Ctrl+F0", std::nullopt},
      {"Ctrl+F01", std::nullopt},
      {"Ctrl+KeyAB", std::nullopt},
      {"Ctrl+K+L", std::nullopt},
      {"Ctrl+\xC3\xA9", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_accelerator(text), expected) << text;
}

// A single ampersand becomes the marker, a doubled one a literal ampersand, a marker already in
// the text is doubled, and a trailing lone ampersand stays as it is.
TEST(MenuAccessKeys, AmpersandsBecomeTheToolkitsMarker) {
  const std::pair<const char*, const char*> cases[] = {
      {"&Copy", "_Copy"},
      {"Cu&t", "Cu_t"},
      {"Fish && Chips", "Fish & Chips"},
      {"snake_case", "snake__case"},
      {"&_x", "__x"},
      {"end&", "end&"},
      {"", ""},
      {"&\xC3\xA9t\xC3\xA9", "_\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& [text, marked] : cases)
    EXPECT_EQ(platform::with_mnemonic_marker(text, '_'), marked) << text;
}

}  // namespace
}  // namespace orvel::menu_model
