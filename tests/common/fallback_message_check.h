#pragma once

#include <string_view>

namespace orvel::bridge {

// One run of the fallback-message reader on any input, as a fuzzer drives it. Panics when the
// reader breaks one of its promises: a fault lies inside the text (its line exists, its column
// within that line); a message that was read reads back the same once written again; its payload
// and any JSON text give a callback script or a fault, never anything else. A callback script is
// judged whole: a "JSON.parse('...')" string must hold exactly the JSON text, and every readable
// text is also tried as a member of an array large enough to take that form.
void check_fallback_message_reader(std::string_view input);

}  // namespace orvel::bridge
