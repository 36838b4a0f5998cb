#pragma once

#include <string>
#include <string_view>

namespace orvel::support {

// `input` unchanged when it is valid UTF-8, else with each maximal invalid sequence replaced by
// U+FFFD, as the Encoding Standard decodes it.
[[nodiscard]] std::string to_valid_utf8(std::string_view input);

}  // namespace orvel::support
