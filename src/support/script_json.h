#pragma once

#include <string>
#include <string_view>

// JSON text written into a script as a literal.
namespace orvel::support {

// Appends the JSON text `json` to `script` as an expression whose value is what JSON.parse makes of
// it. A JSON text reads as the same value in a script but for one member name: in an object
// literal, "__proto__" (however its string is spelled, escapes included) sets the object's
// prototype instead of making a member, and twice in one object it is a syntax error. Such names
// are written as computed names (["__proto__"]), at any depth; every other text goes in unchanged,
// byte for byte. A text that is not JSON is appended as it stands, apart from those names.
void append_json_expression(std::string& script, std::string_view json);

[[nodiscard]] inline std::string json_expression(std::string_view json) {
  std::string out;
  append_json_expression(out, json);
  return out;
}

}  // namespace orvel::support
