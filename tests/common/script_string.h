#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::tests {

// A single-quoted string literal of script code as the engine reads it in strict code: the text
// it stands for (UTF-8) and the index just past its closing quote.
struct ScriptString {
  std::string text;
  std::size_t end = 0;
};
// Reads the literal whose opening quote is at `script[at]`. None when it is not a whole literal
// there (a raw line feed or carriage return, an unknown or unfinished escape, a legacy octal
// escape, no closing quote) or stands for a lone surrogate, which UTF-8 cannot hold.
[[nodiscard]] std::optional<ScriptString> read_script_string(std::string_view script,
                                                             std::size_t at);

}  // namespace orvel::tests
