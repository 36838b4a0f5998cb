/*
 * Records every open and show request under a mutex, and then refuses it with the set text if
 * fail_open or fail_show is set. A refused request is still recorded. Both open methods go through
 * record_open; an open with the default handler is recorded with no program.
 */
#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/launcher.h"

namespace orvel::fakes {

// A launcher that records what it was asked to open or show, and fails when told to.
class FakeLauncher final : public platform::Launcher {
 public:
  // The defaulted == lets tests compare the recorded list with expected values directly.
  struct Opened {
    std::optional<std::string> program;  // none: the default handler
    std::string argument;
    friend bool operator==(const Opened&, const Opened&) = default;
  };
  struct Shown {
    std::string folder;
    std::vector<std::string> items;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  support::Status open_with_default(std::string_view address) override {
    return record_open(std::nullopt, address);
  }
  support::Status open_with_program(std::string_view program, std::string_view argument) override {
    return record_open(std::string(program), argument);
  }
  support::Status show_items(std::string_view folder, std::span<const std::string> items) override {
    // The mutex guards only the appends; tests read the public vectors directly.
    std::lock_guard lock(mutex_);
    shown.push_back({std::string(folder), {items.begin(), items.end()}});
    // The request was already recorded above, so a refusal still leaves it in shown.
    if (fail_show) return support::make_error(*fail_show);
    return support::Unit{};
  }

  std::vector<Opened> opened;
  std::vector<Shown> shown;
  std::optional<std::string> fail_open;  // recorded, then refused with this text
  std::optional<std::string> fail_show;

 private:
  support::Status record_open(std::optional<std::string> program, std::string_view argument) {
    std::lock_guard lock(mutex_);
    opened.push_back({std::move(program), std::string(argument)});
    if (fail_open) return support::make_error(*fail_open);
    return support::Unit{};
  }

  std::mutex mutex_;
};

}  // namespace orvel::fakes
