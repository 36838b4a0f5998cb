#pragma once

#include <functional>

#include "ipc/command.h"
#include "ipc/service_set.h"
#include "sets/opener/url_scope.h"
#include "support/result.h"

namespace orvel::sets::opener {

// The scope entries of one open_url call (its command scope with the opener's global scope), or
// the failure that answers the call, such as "error deserializing scope: ...". Called on a worker
// thread, before the call's own arguments are read.
using ScopeSource = std::function<support::Result<UrlScope>(ipc::CommandContext&)>;

struct OpenerOptions {
  // Hand web, mail and telephone links meant for a new window to the system's default handler.
  bool open_links_on_click = false;
  // Where open_url finds its scope. Without one no URL may be opened.
  ScopeSource scope;
};

// URLs and files handed to the system's default handlers. Its commands, all run on the worker
// pool and answering null on success:
// - open_url {url, with?}: opens the URL when the scope allows it (no deny entry matches, an allow
//   entry does), with the program named by "with" or else the default handler; otherwise answers
//   "Not allowed to open url {url}" followed by " with {with}" when "with" was given;
// - reveal_item_in_dir {paths}: shows the paths selected in the file manager, one window per
//   folder; no scope applies.
// The commands reach the system through the platform::Launcher service.
[[nodiscard]] ipc::ServiceSet opener_set(OpenerOptions options);

// The opener's scope as the access authority grants it: the opener's global scope (no grant of
// this application carries a command scope).
[[nodiscard]] support::Result<UrlScope> scope_from_authority(ipc::CommandContext& call);

}  // namespace orvel::sets::opener
