#pragma once

#include "acl/access_authority.h"
#include "ipc/dispatch.h"

namespace orvel::shell {

// The dispatcher's access check: the compiled-in grants of `authority`, which must outlive it.
[[nodiscard]] ipc::AccessCheck access_check(const acl::AccessAuthority& authority);

}  // namespace orvel::shell
