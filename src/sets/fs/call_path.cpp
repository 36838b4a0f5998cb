/*
 * Builds a call's file-system scope from the access authority's global "fs" scope, and resolves
 * page path arguments against it. call_scope_of runs first for a call. Its CallScope is then
 * passed to resolve_path for each path argument, which applies any base directory and checks the
 * result against the shell's FsScope and the call scope.
 */
#include "sets/fs/call_path.h"

#include <vector>

#include "acl/access_authority.h"
#include "ipc/record_reader.h"

namespace orvel::sets::fs {
namespace {

std::vector<std::string> paths_of(const std::vector<ScopeEntry>& entries) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const auto& entry : entries) paths.push_back(entry.path);
  return paths;
}

}  // namespace

support::Result<ScopeEntry> convert_scope_entry(const nlohmann::json& value) {
  ipc::RecordReader reader(value, "Entry");
  std::optional<std::string> path;
  reader.require("path", path);
  if (!reader.ok()) return reader.error();
  // Only "path" is read from each entry.
  return ScopeEntry{std::move(*path)};
}

support::Result<CallScope> call_scope_of(const ipc::CommandContext& call) {
  const auto& authority = call.services().get<const acl::AccessAuthority>();
  auto global = authority.global_scope<ScopeEntry>("fs", &convert_scope_entry);
  if (!global) return std::move(global).error();
  const auto& scope = *global.value();
  // With neither allow nor deny entries, a default CallScope is answered without building one.
  if (scope.allow.empty() && scope.deny.empty()) return CallScope{};
  const auto allow = paths_of(scope.allow);
  const auto deny = paths_of(scope.deny);
  // Entries are reduced to their path strings, and the base directories are given so that
  // build_call_scope can resolve them.
  return build_call_scope(allow, deny, call.services().get<const path::BaseDirectories>());
}

support::Result<ScopedPath> resolve_path(const ipc::CommandContext& call,
                                         const CallScope& call_scope, const PathArgument& path,
                                         std::optional<path::BaseDirectory> base) {
  auto shown = path.page_text();
  if (!shown) return std::move(shown).error();
  if (base) {
    // With a base, the page text is resolved under that base directory and replaces the shown
    // text.
    shown = call.services().get<const path::BaseDirectories>().resolve(*base, shown.value());
    if (!shown) return std::move(shown).error();
  }
  // The ScopedPath keeps both the page-facing text and the checked real path.
  auto real = check_page_path(shown.value(), call.services().get<FsScope>(), call_scope);
  if (!real) return std::move(real).error();
  return ScopedPath{std::move(shown).value(), std::move(real).value()};
}

}  // namespace orvel::sets::fs
