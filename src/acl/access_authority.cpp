/*
 * Decides whether a command call is allowed. is_granted first asks allowed_grants, which refuses
 * the call outright when any denied grant of the key has an origin matching the call, and
 * otherwise hands back the key's allowed grants. The call then passes when one of those grants
 * matches both its origin and a webview or window label. find_global_scope looks up a set's
 * granted scope by name.
 */
#include "acl/access_authority.h"

#include <algorithm>

namespace orvel::acl {
namespace {

// A local grant matches only local calls; a remote grant matches only non-local calls that carry a
// URL its pattern accepts.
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

// The grant's origin and one of its label patterns match the call.
bool covers(const CommandGrant& grant, const CallSite& call) {
  return origin_matches(grant.origin, call) &&
         (any_matches(grant.webview_patterns, call.webview_label) ||
          any_matches(grant.window_patterns, call.window_label));
}

}  // namespace

AccessAuthority::AccessAuthority(ManifestMap manifests, ResolvedAccess access)
    : manifests_(std::move(manifests)), access_(std::move(access)) {}

AccessAuthority::AccessAuthority(AccessAuthority&& other) noexcept
    : manifests_(std::move(other.manifests_)), access_(std::move(other.access_)) {}

const std::vector<CommandGrant>* AccessAuthority::allowed_grants(std::string_view command_key,
                                                                 const CallSite& call) const {
  if (const auto denied = access_.denied_commands.find(command_key);
      denied != access_.denied_commands.end()) {
    for (const CommandGrant& grant : denied->second) {
      // A denial needs only its origin to match. Its label patterns are never consulted, so a
      // denied key is refused from that origin in every window and webview.
      if (origin_matches(grant.origin, call)) return nullptr;
    }
  }
  const auto allowed = access_.allowed_commands.find(command_key);
  return allowed == access_.allowed_commands.end() ? nullptr : &allowed->second;
}

bool AccessAuthority::is_granted(std::string_view command_key, const CallSite& call) const {
  const std::vector<CommandGrant>* grants = allowed_grants(command_key, call);
  // A null result refuses the call, and so does an empty list, since any_of over no grants is
  // false.
  return grants && std::ranges::any_of(
                       *grants, [&call](const CommandGrant& grant) { return covers(grant, call); });
}

const GrantedScope* AccessAuthority::find_global_scope(std::string_view set_name) const {
  const auto it = access_.global_scopes.find(set_name);
  return it == access_.global_scopes.end() ? nullptr : &it->second;
}

}  // namespace orvel::acl
