#pragma once

// The names the desktop knows the program by, as its desktop entry (packaging/linux/) gives them:
// the program name, which is X's WM_CLASS instance and the Wayland app id, and the window class
// (WM_CLASS class, the entry's StartupWMClass) are the application's identifier; the application
// name a person reads is the product name.
namespace orvel::platform::gtk {

// Before the toolkit starts, which reads the program name when it opens the display.
void name_program();

// After the toolkit has started: its start-up sets the class to the program name with a capital
// first letter, which the desktop entry does not name.
void name_window_class();

}  // namespace orvel::platform::gtk
