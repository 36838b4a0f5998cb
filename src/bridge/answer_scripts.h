#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "support/strict_json.h"

// The scripts that hand answers to fallback messages, and faults of those messages, to the page.
namespace orvel::bridge {

// Objects and arrays longer than this go to the page's JSON parser as one single-quoted string
// rather than as a script literal.
inline constexpr std::size_t kJsonParseThreshold = 10240;
// From this length of the "JSON.parse('...')" argument on, the JSON text goes in as it stands.
inline constexpr std::size_t kJsonParseArgumentLimit = 1073741822;

// The JSON callback form: the callback script that runs `callback` with the JSON value `json_text`
// (white space around it dropped). An object or array longer than 10,240 bytes goes in as
// "JSON.parse('<text>')", the single-quoted string holding exactly the text: a backslash before
// every backslash and single quote, and "\n" and "\r" for the line feeds and carriage returns of
// white space between tokens, which would end the string; every other value goes in as a literal
// of the same value (as it stands but for "__proto__" member names, support/script_json). Fails,
// with the JSON reader's fault, when the text is not exactly one JSON value.
using JsonCallbackScript = std::variant<std::string, support::JsonError>;
[[nodiscard]] JsonCallbackScript json_callback_script(std::uint32_t callback,
                                                      std::string_view json_text);
// The same form for a text that is one JSON value as made (a value written by the JSON writer, a
// byte-array text): not read again.
[[nodiscard]] std::string json_callback_form(std::uint32_t callback, std::string_view json_text);

// "JSON error: <description> at line <n> column <m>", the page's text for a fault of the reader.
[[nodiscard]] std::string json_error_text(const support::JsonError& error);

// "console.error(<text as a JSON string literal>)": reports an unreadable message in the page.
[[nodiscard]] std::string console_error_script(std::string_view text);

}  // namespace orvel::bridge
