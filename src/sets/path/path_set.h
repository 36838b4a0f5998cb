#pragma once

#include "ipc/service_set.h"

namespace orvel::sets::path {

// Path arithmetic on Windows path text and the base directories: basename, dirname, extname,
// is_absolute, join, normalize, resolve and resolve_directory, all answered on the main thread.
// The commands look up the path resolver, `const BaseDirectories`, among the services. The set's
// page script gives the page the separator "\" and the delimiter ";".
[[nodiscard]] ipc::ServiceSet path_set();

}  // namespace orvel::sets::path
