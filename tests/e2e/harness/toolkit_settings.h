#pragma once

#include <chrono>
#include <string>

namespace orvel::e2e {

// When the toolkit counts presses as one multiple click: within `time` of the previous press and
// no further than `distance` pixels from it on either axis.
struct ClickSettings {
  std::chrono::milliseconds time{0};
  int distance = 0;
};

// The toolkit's click settings on `display` as the shell sees them: read by a GTK program started
// the way the shell is, with the same kind of fresh home. Throws when it cannot be read.
[[nodiscard]] ClickSettings toolkit_click_settings(const std::string& display);

}  // namespace orvel::e2e
