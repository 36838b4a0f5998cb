// A test program that reads the toolkit's click settings the way the shell's GTK sees them on the
// display in $DISPLAY, with the environment it is started in, and writes
// "<double-click time in ms> <double-click distance in pixels>" to the file it is given.
// Usage: orvel-e2e-toolkit-settings <output file>
#include <gtk/gtk.h>

#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(nullptr, nullptr)) return 2;
  int time = 0;
  int distance = 0;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time,
               "gtk-double-click-distance", &distance, nullptr);
  std::ofstream(argv[1]) << time << ' ' << distance << '\n';
  return 0;
}
