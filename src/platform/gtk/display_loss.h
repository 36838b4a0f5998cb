#pragma once

namespace orvel::platform::gtk {

// Runs the exit cleanup (platform::run_exit_cleanup) when the connection to the X display is
// lost, before GDK's own handler ends the process with status 1 as it always did. Call once GTK
// has opened the display; nothing on another kind of display.
void clean_up_when_display_is_lost();

}  // namespace orvel::platform::gtk
