#pragma once

#include <memory>

#include "platform/dialogs.h"

namespace orvel::platform::gtk {

// Message boxes (GtkMessageDialog) and file choosers (GtkFileChooserDialog, never the desktop
// portal, so that every pick is a local path), each transient for and modal to its owner and
// destroyed with it. Dialogs are shown without a nested loop: the main loop keeps running and the
// completion comes from the dialog's response. Use only after the windowing layer has opened the
// display; main thread only.
[[nodiscard]] std::unique_ptr<Dialogs> make_dialogs();

}  // namespace orvel::platform::gtk
