#pragma once

#include "acl/permission.h"

namespace orvel::acl {

// The fourteen compiled-in manifests: "core", the nine core sets, "dialog", "fs", "opener" and
// "shell", built in that order (which is also the map's key order). Builds records only; reads and
// parses nothing.
[[nodiscard]] ManifestMap build_manifest_map();

}  // namespace orvel::acl
