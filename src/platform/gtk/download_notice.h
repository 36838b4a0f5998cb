#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string_view>

namespace orvel::platform::gtk {

// Tells the user what became of a download they chose to save, when it is not the clean placement
// they asked for: a message box naming the file and the reason, titled `title`. It holds nothing
// and no one: it is modal to no window (closing the program is never blocked by it) and goes with
// `parent`, when there is one.
void show_download_notice(GtkWindow* parent, std::string_view title,
                          const std::filesystem::path& file, std::string_view reason);

}  // namespace orvel::platform::gtk
