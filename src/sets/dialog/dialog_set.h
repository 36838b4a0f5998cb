#pragma once

#include "ipc/service_set.h"

namespace orvel::sets::dialog {

// Message, open and save dialogs, and the page script that sends alert and confirm to them.
// Commands (all answered from the dialog's completion; the handlers run on the main thread and
// return as soon as the dialog is open, so no worker of the pool waits for the user):
// - message {title?, message, kind?, buttons?}: the pressed button's word or label;
// - open {options}: null, a path or a list of paths, each pick admitted to the file-system scope;
// - save {options}: null or a path, admitted as a file.
// Services: platform::Dialogs (required), const context::AppContext (the default title),
// platform::WindowLookup (the owner window), fs::FsScope (optional: without it nothing is
// admitted).
[[nodiscard]] ipc::ServiceSet dialog_set();

}  // namespace orvel::sets::dialog
