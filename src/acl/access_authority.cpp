#include "acl/access_authority.h"

namespace orvel::acl {
namespace {

bool origin_matches(const ExecutionOrigin& origin, const CallSite& call) {
  if (std::holds_alternative<LocalOrigin>(origin)) return call.local;
  return !call.local && call.url && std::get<RemoteOrigin>(origin).pattern.test(*call.url);
}

bool any_matches(const std::vector<support::WildcardPattern>& patterns, std::string_view label) {
  for (const auto& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

}  // namespace

AccessAuthority::AccessAuthority(ManifestMap manifests, ResolvedAccess access)
    : manifests_(std::move(manifests)), access_(std::move(access)) {}

AccessAuthority::AccessAuthority(AccessAuthority&& other) noexcept
    : manifests_(std::move(other.manifests_)), access_(std::move(other.access_)) {}

std::optional<std::vector<const CommandGrant*>> AccessAuthority::match_grants(
    std::string_view command_key, const CallSite& call) const {
  if (const auto denied = access_.denied_commands.find(command_key);
      denied != access_.denied_commands.end()) {
    for (const CommandGrant& grant : denied->second) {
      if (origin_matches(grant.origin, call)) return std::nullopt;
    }
  }
  const auto allowed = access_.allowed_commands.find(command_key);
  if (allowed == access_.allowed_commands.end()) return std::nullopt;
  std::vector<const CommandGrant*> kept;
  for (const CommandGrant& grant : allowed->second) {
    if (!origin_matches(grant.origin, call)) continue;
    if (any_matches(grant.webview_patterns, call.webview_label) ||
        any_matches(grant.window_patterns, call.window_label)) {
      kept.push_back(&grant);
    }
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

const GrantedScope* AccessAuthority::find_global_scope(std::string_view set_name) const {
  const auto it = access_.global_scopes.find(set_name);
  return it == access_.global_scopes.end() ? nullptr : &it->second;
}

}  // namespace orvel::acl
