#pragma once

#include "ipc/service_set.h"

namespace orvel::sets::shell {

// Opening addresses that match the shell's open pattern. Its one command, run on the worker pool:
// open {path, with?} checks the path against the open pattern (open_pattern.h) and hands it to the
// system's default handler, or, with "with", starts the program that names (programs.h) with the
// path as its single argument; answers null. An unknown program fails as an argument of "with"
// ("unknown program {with}"). The set's page script sends new-window links to it.
[[nodiscard]] orvel::ipc::ServiceSet shell_set();

}  // namespace orvel::sets::shell
