#include "sets/fs/call_path.h"

#include <vector>

#include "acl/access_authority.h"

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
  if (!value.is_object()) return support::make_error(ipc::invalid_type(value, "struct Entry"));
  const auto path = value.find("path");
  if (path == value.end()) return support::make_error("missing field `path`");
  if (!path->is_string()) return support::make_error(ipc::invalid_type(*path, "a string"));
  return ScopeEntry{path->get<std::string>()};
}

support::Result<CallScope> call_scope_of(const ipc::CommandContext& call) {
  const auto& authority = call.services().get<const acl::AccessAuthority>();
  auto global = authority.global_scope<ScopeEntry>("fs", &convert_scope_entry);
  if (!global) return std::move(global).error();
  const auto& scope = *global.value();
  if (scope.allow.empty() && scope.deny.empty()) return CallScope{};
  const auto allow = paths_of(scope.allow);
  const auto deny = paths_of(scope.deny);
  return build_call_scope(allow, deny, call.services().get<const path::BaseDirectories>());
}

support::Result<ScopedPath> resolve_path(const ipc::CommandContext& call,
                                         const CallScope& call_scope, const PathArgument& path,
                                         std::optional<path::BaseDirectory> base) {
  auto shown = path.page_text();
  if (!shown) return std::move(shown).error();
  if (base) {
    shown = call.services().get<const path::BaseDirectories>().resolve(*base, shown.value());
    if (!shown) return std::move(shown).error();
  }
  auto real = check_page_path(shown.value(), call.services().get<FsScope>(), call_scope);
  if (!real) return std::move(real).error();
  return ScopedPath{std::move(shown).value(), std::move(real).value()};
}

}  // namespace orvel::sets::fs
