/*
 * Reads the global "opener" scope from the access authority, converting each entry with
 * convert_scope_entry, and returns its allow and deny lists as a UrlScope.
 */
#include "acl/access_authority.h"
#include "sets/opener/opener_set.h"

namespace orvel::sets::opener {

support::Result<UrlScope> scope_from_authority(ipc::CommandContext& call) {
  const auto& authority = call.services().get<const acl::AccessAuthority>();
  auto typed = authority.global_scope<ScopeEntry>("opener", &convert_scope_entry);
  if (!typed) return std::move(typed).error();
  return UrlScope{typed.value()->allow, typed.value()->deny};
}

}  // namespace orvel::sets::opener
