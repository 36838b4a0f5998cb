#pragma once

#include <optional>
#include <string_view>

namespace orvel::sets::shell {

// The program that the shell's open command starts for a "with" value, compared in lower case:
// "Firefox" starts "firefox", "google chrome" and "chrome" start "google-chrome". Nothing for a
// value outside the table.
[[nodiscard]] std::optional<std::string_view> program_for(std::string_view with);

}  // namespace orvel::sets::shell
