#pragma once

#include <string>
#include <vector>

namespace orvel::e2e {

// Drags `paths` from a stand-in file manager (orvel-e2e-drag-source) onto the screen point (x, y)
// with real pointer input and drops them there. Returns the helper's exit status.
int drag_files_to(int x, int y, const std::vector<std::string>& paths);

}  // namespace orvel::e2e
