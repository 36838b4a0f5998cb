/*
 * Filesystem helpers for the end-to-end tests: reading a whole file, listing the entries of one
 * folder, polling a predicate until a deadline, and walking the test home for files that downloads
 * created or left behind.
 */
#include "harness/download_files.h"

#include <fstream>
#include <iterator>
#include <thread>

namespace orvel::e2e {

namespace fs = std::filesystem;

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Returning nullopt lets a caller tell a missing or unreadable file apart from an empty one.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  // The error_code overload makes a missing folder give an empty set and not throw.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The predicate is tested before the deadline, so a state that already holds returns at once;
  // once the deadline has passed it returns false without one more check.
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<std::string> download_files(const fs::path& home,
                                        std::initializer_list<std::string_view> names) {
  std::vector<std::string> found;
  std::error_code error;
  // With error_code increments, an unreadable entry ends the walk quietly and returns what was
  // found so far.
  for (auto it = fs::recursive_directory_iterator(home, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::string relative = fs::relative(it->path(), home).string();
    const std::string name = it->path().filename().string();
    bool named = false;
    // With an empty names list, only the suffix and staging-folder rules apply.
    for (const std::string_view start : names) named = named || name.starts_with(start);
    if (named || name.ends_with(".part") || name.ends_with(".wkdownload") ||
        relative.starts_with("cache/orvel-downloads/")) {
      found.push_back(relative);
    }
  }
  return found;
}

}  // namespace orvel::e2e
