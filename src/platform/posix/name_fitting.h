#pragma once

// File names cut to fit the room a file system gives one name.
#ifndef _WIN32

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel::platform::posix {

// Bytes in one name on Linux file systems.
inline constexpr std::size_t kNameMax = 255;

// `name` cut to at most `room` bytes between two UTF-8 characters, keeping its extension (what
// follows its last dot, when that is short) so that the file still opens with the same program.
// A name that fits is returned as it is.
[[nodiscard]] std::string fitted_name(std::string_view name, std::size_t room);

}  // namespace orvel::platform::posix

#endif  // _WIN32
