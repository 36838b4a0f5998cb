/*
 * Wraps the authority, captured by reference, into the dispatcher's check. Each call becomes a
 * call site, with a null URL pointer when the origin has none, and is answered by is_granted.
 */
#include "shell/access_check.h"

namespace orvel::shell {

ipc::AccessCheck access_check(const acl::AccessAuthority& authority) {
  return [&authority](std::string_view key, std::string_view window, std::string_view webview,
                      const ipc::CallOrigin& origin) {
    const acl::CallSite call{window, webview, origin.local, origin.url ? &*origin.url : nullptr};
    return ipc::AccessDecision{authority.is_granted(key, call), authority.app_commands_checked()};
  };
}

}  // namespace orvel::shell
