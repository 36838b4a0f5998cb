#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::e2e {

// The content of a file, none when it cannot be read.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path);

// The names in a folder (none when it cannot be read).
[[nodiscard]] std::set<std::string> names_in(const std::filesystem::path& folder);

// Polls a state (of the file system, of the windows) until it holds; false at the deadline.
[[nodiscard]] bool eventually(const std::function<bool()>& holds,
                              std::chrono::milliseconds timeout = std::chrono::seconds(30));

// What downloads made or left under `home` (the test program's home), relative to it: files whose
// names start with one of `names`, the shell's temporaries (".part") and staging folders
// ("cache/orvel-downloads/..."), and the engine's partial files (".wkdownload").
[[nodiscard]] std::vector<std::string> download_files(
    const std::filesystem::path& home, std::initializer_list<std::string_view> names);

}  // namespace orvel::e2e
