#pragma once

#include <gtest/gtest.h>

#include <string>

namespace orvel::main_window {

// Whether `window` is the main window the product describes: "main", titled "Orvel", 1280 x 800,
// at least 960 x 640, with no largest size and no position of its own. Reads any value with those
// members: the configured settings (context::WindowSettings) and what the windowing layer is asked
// to create (platform::WindowSpec).
template <class Window>
[[nodiscard]] ::testing::AssertionResult is_as_described(const Window& window) {
  std::string differs;
  const auto check = [&differs](bool same, const char* member) {
    if (!same) differs += std::string(" ") + member;
  };
  check(window.label == "main", "label");
  check(window.title == "Orvel", "title");
  check(window.width == 1280, "width");
  check(window.height == 800, "height");
  check(window.min_width == 960, "min_width");
  check(window.min_height == 640, "min_height");
  check(!window.max_width && !window.max_height, "max_width/max_height");
  check(!window.x && !window.y, "x/y");
  if (differs.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the main window differs in:" << differs;
}

}  // namespace orvel::main_window
