#include "sets/shell/programs.h"

#include <array>
#include <string>
#include <utility>

namespace orvel::sets::shell {
namespace {

// "with" value (lower case) -> program name given to the system.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPrograms{{
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "firefox"},
    {"chrome", "google-chrome"},
    {"google chrome", "google-chrome"},
    {"chromium", "chromium"},
    {"safari", "safari"},
}};

constexpr bool all_lower_case() {
  for (const auto& [value, program] : kPrograms) {
    for (const char c : value) {
      if (c >= 'A' && c <= 'Z') return false;
    }
  }
  return true;
}
static_assert(all_lower_case());

// The Unicode lower case of a text, as far as it can reach the table's pure-ASCII names: ASCII
// letters, and the Kelvin sign, the only other character whose lower case is ASCII ("k").
// Everything else stays as it is and so matches no name.
std::string lower_case(std::string_view text) {
  constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";  // U+212A
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kKelvinSign.size()) == kKelvinSign) {
      out.push_back('k');
      i += kKelvinSign.size() - 1;
    } else if (text[i] >= 'A' && text[i] <= 'Z') {
      out.push_back(static_cast<char>(text[i] - 'A' + 'a'));
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string_view> program_for(std::string_view with) {
  const std::string lowered = lower_case(with);
  for (const auto& [value, program] : kPrograms) {
    if (lowered == value) return program;
  }
  return std::nullopt;
}

}  // namespace orvel::sets::shell
