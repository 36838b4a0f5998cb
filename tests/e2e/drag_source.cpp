// A test program that plays a file manager: it offers files as "text/uri-list" and drags them with
// real pointer input (XTEST) onto a point of the screen, then drops them there.
// Usage: orvel-e2e-drag-source [--hold] <x> <y> <path>...
// With --hold it comes to (x, y) last, from a point beside it that the drag never touched before,
// writes "holding" on standard output and lets go only when a line arrives on standard input: a
// test that has seen the target take (x, y) then knows the drop lands there.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Plan {
  int target_x = 0;
  int target_y = 0;
  std::vector<std::string> uris;
  bool hold = false;
  int step = 0;
  GdkDragContext* context = nullptr;  // the drag, once it has begun
};

constexpr int kSourceX = 1400;
constexpr int kSourceY = 1000;

void pointer_to(int x, int y) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XFlush(display);
}

void button(bool down) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
  XFlush(display);
}

// Lets go; the program ends once the drag has ended ("drag-end", after the target has finished
// the drop).
void release_and_end() {
  button(false);
}

gboolean on_release_line(gint, GIOCondition, gpointer) {
  release_and_end();
  return G_SOURCE_REMOVE;
}

// Held, the drag approaches and lingers two pixels to the right of the target.
int aim_x(const Plan& plan) {
  return plan.target_x + (plan.hold ? 2 : 0);
}

// Lingers by the target, a pixel to and fro so that it keeps hearing positions, until it takes the
// drag (the drag has an action); then lets go, or, held, comes to the target and waits.
gboolean linger(gpointer data) {
  auto* plan = static_cast<Plan*>(data);
  if (!plan->context || gdk_drag_context_get_selected_action(plan->context) == 0) {
    pointer_to(aim_x(*plan) + (plan->step++ % 2), plan->target_y);
    return G_SOURCE_CONTINUE;
  }
  if (plan->hold) {
    pointer_to(plan->target_x, plan->target_y);
    std::puts("holding");
    std::fflush(stdout);
    g_unix_fd_add(0, G_IO_IN, on_release_line, nullptr);
  } else {
    release_and_end();
  }
  return G_SOURCE_REMOVE;
}

// One step of the approach: to the source, press, then along the way to the target. Each runs once
// the server has handled the one before and this program has taken the events it made (an idle
// source runs after them), so the drag has begun before the pointer goes on.
gboolean next_step(gpointer data) {
  auto* plan = static_cast<Plan*>(data);
  const int step = plan->step++;
  constexpr int kMoves = 20;
  if (step == 0) {
    pointer_to(kSourceX + 20, kSourceY + 20);
  } else if (step == 1) {
    button(true);
  } else if (step < 2 + kMoves) {
    const int i = step - 1;
    pointer_to(kSourceX + 20 + (aim_x(*plan) - kSourceX - 20) * i / kMoves,
               kSourceY + 20 + (plan->target_y - kSourceY - 20) * i / kMoves);
  } else {
    // The target answers each position in its own time: look for its answer every few
    // milliseconds (the program's deadline ends a drag that never gets one).
    g_timeout_add(20, linger, plan);
    return G_SOURCE_REMOVE;
  }
  gdk_display_sync(gdk_display_get_default());
  return G_SOURCE_CONTINUE;
}

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                      gpointer user) {
  auto* plan = static_cast<Plan*>(user);
  std::vector<gchar*> uris;
  for (auto& uri : plan->uris) uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(data, uris.data());
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Plan plan;
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--hold") {
    plan.hold = true;
    first = 2;
  }
  if (argc < first + 3) return 2;
  plan.target_x = std::atoi(argv[first]);
  plan.target_y = std::atoi(argv[first + 1]);
  for (int i = first + 2; i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    plan.uris.emplace_back(uri);
    g_free(uri);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_move(GTK_WINDOW(window), kSourceX, kSourceY);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), &plan);
  g_signal_connect(box, "drag-begin",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer user) {
                     static_cast<Plan*>(user)->context = context;
                   }),
                   &plan);
  g_signal_connect(box, "drag-end",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { gtk_main_quit(); }),
                   nullptr);
  gtk_widget_show_all(window);
  // A drag that never ends (the target never answers) fails the program instead of hanging it.
  static int status = 0;
  g_timeout_add_seconds(
      60,
      [](gpointer) -> gboolean {
        status = 3;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  // The drag starts once the window is on the screen.
  g_signal_connect(window, "map-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer user) -> gboolean {
                     g_idle_add(next_step, user);
                     return FALSE;
                   }),
                   &plan);
  gtk_main();
  return status;
}
