#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "context/window_settings.h"
#include "support/result.h"

namespace orvel::context {

// Window settings from their JSON form: an object under the keys of kWindowSettingsKeys (or their
// aliases, case-sensitive), or an array of values in field order. A missing key, or a value left
// out at the end of the array, takes the field's default. The first fault is the answer:
// - a key outside the list: "unknown field `k`, expected one of `label`, `create`, `url`,
//   `userAgent`, `user-agent`, ..." (every key followed by its aliases, in field order);
// - two keys of one field, whatever their spellings: "duplicate field `minWidth`" (the key);
// - a value of the wrong shape: the JSON reader's wording, "invalid type: integer `5`, expected a
//   string" and the like; null is "absent" for an optional field and a type error otherwise;
// - an array longer than the field list: "invalid length 62, expected fewer elements in array".
// Keys are checked (in the object's key order) before any value is read; values are then read in
// field order.
//
// The text form reads `text` with the strict JSON reader and refuses a key that any object of it
// repeats, naming a settings alias by its key: {"min-width":1,"min-width":2} is "duplicate field
// `minWidth` at line 1 column 26". Faults of the text carry the reader's position, faults of the
// value do not. Pass the text as a std::string_view: a char pointer or a std::string converts to
// nlohmann::json as well, so such a call is ambiguous.
[[nodiscard]] support::Result<WindowSettings> window_settings_from_json(std::string_view text);

// For a value already read. A repeated key has already collapsed to its last value here, so only
// two spellings of one field are refused as a duplicate.
[[nodiscard]] support::Result<WindowSettings> window_settings_from_json(
    const nlohmann::json& value);

}  // namespace orvel::context
