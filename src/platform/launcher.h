#pragma once

#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

// Hands addresses and files to other programs of the desktop: the default handler of an address,
// a named program, the file manager. Nothing here waits for the program it starts, and no text
// ever passes through a command shell. Every member may be called from any thread.
namespace orvel::platform {

class Launcher {
 public:
  static constexpr std::string_view kServiceName = "launcher";
  virtual ~Launcher() = default;

  // Opens `address` (a URL such as "https://..." or "mailto:...") with the system's default
  // handler for its scheme. Fails with the system's message when no handler can be started.
  [[nodiscard]] virtual support::Status open_with_default(std::string_view address) = 0;

  // Starts `program`, found on the system's program search path, with `argument` as its one and
  // only argument, whatever spaces or shell characters it holds. Fails with the system's message
  // when the program cannot be started.
  [[nodiscard]] virtual support::Status open_with_program(std::string_view program,
                                                          std::string_view argument) = 0;

  // Shows `items`, absolute paths of entries of the absolute folder `folder`, selected in a
  // file-manager window of that folder.
  [[nodiscard]] virtual support::Status show_items(std::string_view folder,
                                                   std::span<const std::string> items) = 0;
};

}  // namespace orvel::platform
