#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace orvel::e2e {

// Drags `paths` from a stand-in file manager (orvel-e2e-drag-source) onto the screen point (x, y)
// with real pointer input and drops them there. Returns the helper's exit status.
int drag_files_to(int x, int y, const std::vector<std::string>& paths);

// A drag of `paths` onto the screen point (x, y) that holds the button there until `release`: the
// pointer reaches (x, y) last, from a point the drag never touched before, so a target that
// reports (x, y) has seen the final position and the drop will land there.
class HeldDrag {
 public:
  HeldDrag(int x, int y, const std::vector<std::string>& paths);
  ~HeldDrag();
  HeldDrag(const HeldDrag&) = delete;
  HeldDrag& operator=(const HeldDrag&) = delete;

  // Whether the helper started and is holding at (x, y).
  [[nodiscard]] bool holding(std::chrono::milliseconds timeout);
  // Lets go, and gives the helper's exit status once the drag has ended.
  [[nodiscard]] int release();

 private:
  int pid_ = -1;
  int to_helper_ = -1;
  int from_helper_ = -1;
};

}  // namespace orvel::e2e
