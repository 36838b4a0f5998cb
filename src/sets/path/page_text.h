#pragma once

#include <filesystem>
#include <string>

#include "support/result.h"

namespace orvel::sets::path {

// How a path of this system appears to the page, which reads and writes Windows path text on
// every platform: the root name as the system writes it ("C:" on Windows, nothing on Linux), "\"
// for the root directory, and the names joined with "\". So "/home/u/x" shows as "\home\u\x" and
// "C:\Users\u" stays itself. Fails for a name the page could not read back: one holding "\" (a
// valid character in POSIX names, a separator to the page) or one that is not UTF-8.
[[nodiscard]] support::Result<std::string> page_text_of(const std::filesystem::path& native);

}  // namespace orvel::sets::path
