/*
 * Parses accelerator text into modifier bits and one key. parse_accelerator splits the text at '+'
 * and trims and upper-cases each part. Every part before the last must match kModifiers, and its
 * bit is ORed in. The last part goes to key_of, which tries letters, digits, F-keys and numpad
 * digits, then the names in kNamedKeys. Both tables hold upper-case spellings, so the input is
 * matched without regard to case.
 */
#include "menu_model/accelerator.h"

#include <array>
#include <cstdint>
#include <string>

#include "support/ascii.h"

namespace orvel::menu_model {
namespace {

using platform::Accelerator;
using platform::AcceleratorKey;
using platform::NamedKey;
using Group = AcceleratorKey::Group;

struct ModifierName {
  std::string_view name;  // upper case
  std::uint8_t modifier;
};

// Several spellings share one bit: "CmdOrCtrl" and its long forms set ctrl, while "Cmd", "Command"
// and "Super" set super.
constexpr std::array<ModifierName, 12> kModifiers{{
    {"ALT", Accelerator::alt},
    {"OPTION", Accelerator::alt},
    {"CTRL", Accelerator::ctrl},
    {"CONTROL", Accelerator::ctrl},
    {"CMDORCTRL", Accelerator::ctrl},
    {"CMDORCONTROL", Accelerator::ctrl},
    {"COMMANDORCTRL", Accelerator::ctrl},
    {"COMMANDORCONTROL", Accelerator::ctrl},
    {"SHIFT", Accelerator::shift},
    {"CMD", Accelerator::super},
    {"COMMAND", Accelerator::super},
    {"SUPER", Accelerator::super},
}};

struct KeyName {
  std::string_view name;  // upper case
  NamedKey key;
};

// Each punctuation key is listed both by name and by its own character, so "Comma" and "," both
// give NamedKey::comma. Some other keys have short forms too, such as "Esc" and "Up".
constexpr std::array<KeyName, 56> kNamedKeys{{
    {"BACKQUOTE", NamedKey::backquote},
    {"`", NamedKey::backquote},
    {"BACKSLASH", NamedKey::backslash},
    {"\\", NamedKey::backslash},
    {"BRACKETLEFT", NamedKey::bracket_left},
    {"[", NamedKey::bracket_left},
    {"BRACKETRIGHT", NamedKey::bracket_right},
    {"]", NamedKey::bracket_right},
    {"COMMA", NamedKey::comma},
    {",", NamedKey::comma},
    {"EQUAL", NamedKey::equal},
    {"=", NamedKey::equal},
    {"MINUS", NamedKey::minus},
    {"-", NamedKey::minus},
    {"PERIOD", NamedKey::period},
    {".", NamedKey::period},
    {"QUOTE", NamedKey::quote},
    {"'", NamedKey::quote},
    {"SEMICOLON", NamedKey::semicolon},
    {";", NamedKey::semicolon},
    {"SLASH", NamedKey::slash},
    {"/", NamedKey::slash},
    {"BACKSPACE", NamedKey::backspace},
    {"CAPSLOCK", NamedKey::caps_lock},
    {"DELETE", NamedKey::delete_key},
    {"DEL", NamedKey::delete_key},
    {"END", NamedKey::end},
    {"ENTER", NamedKey::enter},
    {"RETURN", NamedKey::enter},
    {"ESCAPE", NamedKey::escape},
    {"ESC", NamedKey::escape},
    {"HOME", NamedKey::home},
    {"INSERT", NamedKey::insert},
    {"PAGEDOWN", NamedKey::page_down},
    {"PAGEUP", NamedKey::page_up},
    {"PRINTSCREEN", NamedKey::print_screen},
    {"SCROLLLOCK", NamedKey::scroll_lock},
    {"NUMLOCK", NamedKey::num_lock},
    {"PAUSE", NamedKey::pause},
    {"SPACE", NamedKey::space},
    {"TAB", NamedKey::tab},
    {"ARROWDOWN", NamedKey::arrow_down},
    {"DOWN", NamedKey::arrow_down},
    {"ARROWLEFT", NamedKey::arrow_left},
    {"LEFT", NamedKey::arrow_left},
    {"ARROWRIGHT", NamedKey::arrow_right},
    {"RIGHT", NamedKey::arrow_right},
    {"ARROWUP", NamedKey::arrow_up},
    {"UP", NamedKey::arrow_up},
    {"NUMPADADD", NamedKey::numpad_add},
    {"NUMPADSUBTRACT", NamedKey::numpad_subtract},
    {"NUMPADMULTIPLY", NamedKey::numpad_multiply},
    {"NUMPADDIVIDE", NamedKey::numpad_divide},
    {"NUMPADDECIMAL", NamedKey::numpad_decimal},
    {"NUMPADENTER", NamedKey::numpad_enter},
    {"NUMPADEQUAL", NamedKey::numpad_equal},
}};

// Parts are upper-cased before they are compared, so a row holding a lower-case letter could never
// match; the static_assert below stops the build if one is added.
constexpr bool names_are_upper_case() {
  for (const auto& row : kNamedKeys) {
    for (const char c : row.name) {
      if (c >= 'a' && c <= 'z') return false;
    }
  }
  return true;
}
static_assert(names_are_upper_case());

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Trims ASCII whitespace from both ends, then upper-cases each byte; " shift " becomes "SHIFT".
std::string trimmed_upper(std::string_view part) {
  while (!part.empty() && is_space(part.front())) part.remove_prefix(1);
  while (!part.empty() && is_space(part.back())) part.remove_suffix(1);
  std::string out(part);
  for (char& c : out) c = static_cast<char>(support::ascii_upper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::uint8_t> modifier_of(std::string_view part) {
  for (const auto& row : kModifiers) {
    if (row.name == part) return row.modifier;
  }
  return std::nullopt;
}

// A number from `first` to `last` written in decimal without a leading zero.
std::optional<std::uint8_t> small_number(std::string_view digits, int first, int last) {
  // At most two digits, with no leading zero: "F01" and "NUMPAD00" are rejected, and "F0" and
  // "F25" fail the range check further down.
  if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0'))
    return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (!support::is_ascii_digit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < first || value > last) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::optional<AcceleratorKey> key_of(std::string_view part) {
  const auto single = [](std::string_view text, char first, char last) {
    return text.size() == 1 && text[0] >= first && text[0] <= last;
  };
  // "KEYA" is reduced to "A". A bare "KEY" or "KEYAB" keeps its prefix, so it is looked up in the
  // named table and fails there.
  if (part.starts_with("KEY") && single(part.substr(3), 'A', 'Z')) part.remove_prefix(3);
  if (part.starts_with("DIGIT") && single(part.substr(5), '0', '9')) part.remove_prefix(5);
  // Letters and digits store their ASCII code, so 'K' gives 75 and "DIGIT5" gives 53. F-keys and
  // numpad digits store the number itself: "F13" gives 13 and "NUMPAD7" gives 7.
  if (single(part, 'A', 'Z'))
    return AcceleratorKey{Group::letter, static_cast<std::uint8_t>(part[0])};
  if (single(part, '0', '9'))
    return AcceleratorKey{Group::digit, static_cast<std::uint8_t>(part[0])};
  // A bare "F" was already taken as a letter above. "F25" gets no number here, matches no named
  // key and yields nullopt.
  if (part.starts_with("F")) {
    if (auto n = small_number(part.substr(1), 1, 24)) return AcceleratorKey{Group::function, *n};
  }
  // "NUMPADADD" yields no number, since "ADD" is not digits, so it falls through to the named-key
  // table.
  if (part.starts_with("NUMPAD")) {
    if (auto n = small_number(part.substr(6), 0, 9)) return AcceleratorKey{Group::numpad_digit, *n};
  }
  for (const auto& row : kNamedKeys) {
    if (row.name == part) return AcceleratorKey{Group::named, static_cast<std::uint8_t>(row.key)};
  }
  return std::nullopt;
}

}  // namespace

// Example: "Ctrl + shift+k" splits into "CTRL", "SHIFT" and "K", giving ctrl|shift with the letter
// key 75.
std::optional<platform::Accelerator> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  std::size_t start = 0;
  for (;;) {
    // Every '+' separates parts, so '+' itself can never be the key: "Ctrl++" yields an empty part
    // and is rejected.
    const std::size_t plus = text.find('+', start);
    const bool last = plus == std::string_view::npos;
    const std::string part =
        trimmed_upper(text.substr(start, last ? std::string_view::npos : plus - start));
    if (part.empty()) return std::nullopt;
    const auto modifier = modifier_of(part);
    if (last) {
      // A modifier in the last place has no key, so "Shift" alone is rejected.
      if (modifier) return std::nullopt;
      const auto key = key_of(part);
      if (!key) return std::nullopt;
      accelerator.key = *key;
      return accelerator;
    }
    // A key or unknown word before the last part rejects the whole text, as in "K+Ctrl".
    if (!modifier) return std::nullopt;
    // Bits are ORed, so a repeated modifier changes nothing: "Ctrl+Control+K" equals "Ctrl+K".
    accelerator.modifiers |= *modifier;
    start = plus + 1;
  }
}

}  // namespace orvel::menu_model
