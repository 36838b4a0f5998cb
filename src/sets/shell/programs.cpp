#include "sets/shell/programs.h"

#include <array>
#include <string>
#include <utility>

#include "support/ascii.h"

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

}  // namespace

std::optional<std::string_view> program_for(std::string_view with) {
  // The Unicode lower case as far as it can reach the table's pure-ASCII names.
  const std::string lowered = support::lower_case_for_ascii_words(with);
  for (const auto& [value, program] : kPrograms) {
    if (lowered == value) return program;
  }
  return std::nullopt;
}

}  // namespace orvel::sets::shell
