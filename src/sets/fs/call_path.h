#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ipc/command.h"
#include "sets/fs/path_argument.h"
#include "sets/fs/scope.h"
#include "sets/path/base_directory.h"
#include "support/result.h"

// How a path-taking fs command finds the file it may work on. The command reads its scope first
// (it is injected, so its failure comes before any argument's), then its arguments, then resolves
// the path: URL to path, base directory, the scope test.
namespace orvel::sets::fs {

// One entry of the fs set's scopes: {"path": "<pattern>"}.
struct ScopeEntry {
  std::string path;
};

// The converter the access authority applies to the fs set's scope values.
[[nodiscard]] support::Result<ScopeEntry> convert_scope_entry(const nlohmann::json& value);

// The call scope: made afresh from the fs set's global scope, which the access authority
// (`const acl::AccessAuthority` among the services) holds. Grants of this application carry no
// command scope, and the call does not bring its grants along, so none is added. A scope value
// that does not convert fails with "error deserializing scope: {}".
[[nodiscard]] support::Result<CallScope> call_scope_of(const ipc::CommandContext& call);

// A path that passed the scope test.
struct ScopedPath {
  std::string shown;           // the page's text after the base directory: what failures name
  std::filesystem::path real;  // the file the scope judged, links followed: what the command uses
};

// The path argument resolved against `base` (the path resolver, `const path::BaseDirectories`
// among the services) and tested against the application's file-system scope (`FsScope` among the
// services) and `call_scope`. Failures: "URL is not a valid path", "unknown path", the
// boundary's refusals of forms Linux does not have, "forbidden path: {shown}".
[[nodiscard]] support::Result<ScopedPath> resolve_path(const ipc::CommandContext& call,
                                                       const CallScope& call_scope,
                                                       const PathArgument& path,
                                                       std::optional<path::BaseDirectory> base);

}  // namespace orvel::sets::fs
