#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/dialogs.h"

namespace orvel::platform::gtk {

// Message boxes (GtkMessageDialog) and file choosers (GtkFileChooserDialog, never the desktop
// portal, so that every pick is a local path), each transient for and modal to its owner and
// destroyed with it. Dialogs are shown without a nested loop: the main loop keeps running and the
// completion comes from the dialog's response. Use only after the windowing layer has opened the
// display; main thread only.
[[nodiscard]] std::unique_ptr<Dialogs> make_dialogs();

// The file chooser of `Dialogs::show_file_chooser`, modal to `parent` when there is one. Gives the
// open dialog, which destroying answers as a cancel; none when it could not be shown (`done` has
// then run already).
GtkWidget* show_gtk_file_chooser(const FileRequest& request, GtkWindow* parent, FilesDone done);

}  // namespace orvel::platform::gtk
