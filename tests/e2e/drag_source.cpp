// A test program that plays a file manager: it offers files as "text/uri-list" and drags them with
// real pointer input (XTEST) onto a point of the screen, then drops them there.
// Usage: orvel-e2e-drag-source <x> <y> <path>...
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Plan {
  int target_x = 0;
  int target_y = 0;
  std::vector<std::string> uris;
  int step = 0;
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
    pointer_to(kSourceX + 20 + (plan->target_x - kSourceX - 20) * i / kMoves,
               kSourceY + 20 + (plan->target_y - kSourceY - 20) * i / kMoves);
  } else if (step < 2 + kMoves + 5) {
    pointer_to(plan->target_x + (step % 2), plan->target_y);  // linger so the target answers
  } else if (step == 2 + kMoves + 5) {
    button(false);
  } else if (step > 2 + kMoves + 30) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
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
  if (argc < 4) return 2;
  Plan plan;
  plan.target_x = std::atoi(argv[1]);
  plan.target_y = std::atoi(argv[2]);
  for (int i = 3; i < argc; ++i) {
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
  gtk_widget_show_all(window);
  g_timeout_add(
      400,
      [](gpointer data) -> gboolean {
        g_timeout_add(40, next_step, data);
        return G_SOURCE_REMOVE;
      },
      &plan);
  gtk_main();
  return 0;
}
