#pragma once

#include "shell/service_set.h"

namespace orvel::sets::opener {

struct OpenerOptions {
  // Hand web, mail and telephone links meant for a new window to the system's default handler.
  bool open_links_on_click = false;
};

// URLs and files handed to the system's default handlers.
[[nodiscard]] shell::ServiceSet opener_set(OpenerOptions options);

}  // namespace orvel::sets::opener
