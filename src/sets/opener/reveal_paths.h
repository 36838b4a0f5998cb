#pragma once

#include <span>
#include <string>
#include <vector>

#include "support/result.h"

namespace orvel::sets::opener {

// One file-manager window: an absolute folder and the entries of it to select, in the order given.
struct RevealGroup {
  std::string folder;
  std::vector<std::string> items;
  friend bool operator==(const RevealGroup&, const RevealGroup&) = default;
};

// Makes each path the page sent absolute and checks that it exists, then groups the paths by
// their folder (groups in folder order). Page paths follow the Windows text rules: "/" and "\"
// both separate, "." and ".." are resolved in the text. Relative paths are completed against
// `current_dir`, which is the system's current folder or the reason it could not be read. Drive,
// UNC, device and verbatim forms, and text holding a NUL, name nothing on this system.
// The first failure is the answer: "cannot make an empty path absolute", "path doesn't exist",
// "Path doesn't have a parent: {}"; the parent test runs only once every path has passed.
[[nodiscard]] support::Result<std::vector<RevealGroup>> reveal_groups(
    std::span<const std::string> paths, const support::Result<std::string>& current_dir);

}  // namespace orvel::sets::opener
