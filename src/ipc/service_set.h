#pragma once

#include <optional>
#include <string>

#include "ipc/command.h"

namespace orvel::ipc {

// A named group of native commands offered to the page. The builder keeps them in registration
// order, which is also their set-up order and the order of their page scripts.
struct ServiceSet {
  std::string name;
  CommandTable commands;
  // Run in every page after the bridge's own scripts, wrapped in a function of its own.
  std::optional<std::string> page_script;
  bool page_script_main_frame_only = true;
};

}  // namespace orvel::ipc
