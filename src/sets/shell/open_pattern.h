#pragma once

#include <string>
#include <string_view>

namespace orvel::sets::shell {

// The addresses the shell's open command hands on: mail, telephone and web addresses whose first
// character after the scheme is a word character, followed by at least one more character. The
// expression is matched at the start of the text only, case-sensitively; "\w" is any Unicode word
// character and "." any character but a line feed. The shell link script tests the same text.
inline constexpr std::string_view kOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// Whether the open pattern accepts `text`.
[[nodiscard]] bool open_pattern_accepts(std::string_view text);

// The answer of an open call whose address the pattern refuses.
[[nodiscard]] std::string open_pattern_refusal();

}  // namespace orvel::sets::shell
