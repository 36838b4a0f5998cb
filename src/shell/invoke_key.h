#pragma once

#include <string>

namespace orvel::shell {

// The per-process token that every bridge call must carry: 16 bytes from the operating system's
// random generator, written as 20 Z85 characters. A generator failure is a fatal stop.
[[nodiscard]] std::string generate_invoke_key();

}  // namespace orvel::shell
