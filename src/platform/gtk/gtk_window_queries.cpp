/*
 * Answers window questions for the GTK windowing layer: scale, rectangles, title, theme, state
 * flags, monitors and cursor position, and one write that maximizes or restores a window. Each
 * method reaches the GtkWindow and web view through GtkNativeWindow and reads GTK, GDK or, on X11,
 * the window manager's hints. Window settings that GTK keeps no state for are stored on the
 * GtkWindow by remember_window_spec and read back in states(). There they count only as far as the
 * window manager's allowed actions permit. Every query asserts the main thread.
 */
#include "platform/gtk/gtk_window_queries.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gtk/gtk_native_window.h"
#include "platform/gtk/gtk_theme.h"
#include "support/thread_check.h"

// Last: Xlib's macros (Status, None, ...) would break the headers above.
#include <gdk/gdkx.h>

namespace orvel::platform::gtk {
namespace {

// The settings are kept as bits in the window's data.
constexpr const char* kSpecKey = "orvel-window-spec";
// Bit flags packed into one int stored as a pointer. kRemembered is always set by
// remember_window_spec, so a stored value is never 0, and 0 means nothing was stored.
enum SpecBit : int { kRemembered = 1, kMaximizable = 2, kMinimizable = 4, kAlwaysOnTop = 8 };

// A window never passed to remember_window_spec reads as 0 (no data), which lacks kRemembered and
// gets the defaults: maximizable and minimizable, not always on top. A stored value such as 1|2 =
// 3 is returned as it is.
int remembered_bits(GtkWindow* window) {
  const int bits = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), kSpecKey));
  return bits & kRemembered ? bits : kRemembered | kMaximizable | kMinimizable;
}

support::LogicalRect rect_of(const GdkRectangle& r) {
  return {r.x, r.y, r.width, r.height};
}

GdkAtom atom(const char* name) {
  return gdk_atom_intern_static_string(name);
}

// False off X11 (for example on Wayland), so callers then treat the window manager as silent and
// fall back to the remembered bits.
bool window_manager_supports(GdkWindow* window, const char* hint) {
  return GDK_IS_X11_DISPLAY(gdk_window_get_display(window)) &&
         gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(window), atom(hint));
}

// The actions the window manager allows on the window; none when it does not say.
std::optional<std::vector<GdkAtom>> allowed_actions(GdkWindow* window) {
  if (!window_manager_supports(window, "_NET_WM_ALLOWED_ACTIONS")) return std::nullopt;
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(window, atom("_NET_WM_ALLOWED_ACTIONS"), atom("ATOM"), 0, 4096, FALSE,
                        &type, &format, &length, &data)) {
    return std::nullopt;
  }
  // GDK hands atom lists over as its own atoms; the length is in bytes.
  const std::span<const GdkAtom> atoms(reinterpret_cast<const GdkAtom*>(data),
                                       static_cast<std::size_t>(length) / sizeof(GdkAtom));
  // The atoms are copied out before g_free, because the span points into the buffer that g_free
  // releases.
  std::vector<GdkAtom> actions(atoms.begin(), atoms.end());
  g_free(data);
  return actions;
}

// A window manager that says nothing (nullopt) allows every action. Otherwise the action must be
// in its list.
bool allows(const std::optional<std::vector<GdkAtom>>& actions, const char* action) {
  return !actions || std::ranges::find(*actions, atom(action)) != actions->end();
}

class GtkWindowQueries final : public WindowQueries {
 public:
  double scale_factor(NativeWindow& window) override {
    support::assert_main_thread();
    GtkWidget* widget = widget_of(window);
    // GTK's scale is an integer; a window this layer did not create reads as 1.
    return widget ? gtk_widget_get_scale_factor(widget) : 1;
  }

  support::LogicalRect inner_rect(NativeWindow& window) override {
    support::assert_main_thread();
    GtkWidget* widget = widget_of(window);
    if (!widget) return {};
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk) {  // not shown yet: what GTK will ask for
      support::LogicalRect rect;
      gtk_window_get_position(GTK_WINDOW(widget), &rect.x, &rect.y);
      gtk_window_get_size(GTK_WINDOW(widget), &rect.width, &rect.height);
      return rect;
    }
    // Once realized: the GDK window's size, then its origin in root-window coordinates.
    support::LogicalRect rect{0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk)};
    gdk_window_get_origin(gdk, &rect.x, &rect.y);
    // A menu bar is not part of the client area, as on Windows: the web view is. Its resize events
    // and the menus' pop-up positions measure the same area.
    auto* native = dynamic_cast<GtkNativeWindow*>(&window);
    // Narrowed to the web view's allocation, offset from the window's origin. Example: a window at
    // (100, 50) with a 30-pixel menu bar above a web view allocated (0, 30, 800, 570) gives (100,
    // 80, 800, 570).
    if (native && native->webview() && gtk_widget_get_realized(GTK_WIDGET(native->webview()))) {
      GtkAllocation area{};
      gtk_widget_get_allocation(GTK_WIDGET(native->webview()), &area);
      return {rect.x + area.x, rect.y + area.y, area.width, area.height};
    }
    return rect;
  }

  support::LogicalRect outer_rect(NativeWindow& window) override {
    support::assert_main_thread();
    GtkWidget* widget = widget_of(window);
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    // Before the window is shown there are no frame extents, so the client rectangle stands in.
    if (!gdk) return inner_rect(window);
    GdkRectangle frame{};
    // Frame extents include the window manager's decorations around the client area.
    gdk_window_get_frame_extents(gdk, &frame);
    return rect_of(frame);
  }

  support::LogicalRect webview_rect(NativeWindow& window) override {
    support::assert_main_thread();
    auto* native = dynamic_cast<GtkNativeWindow*>(&window);
    if (!native || !native->webview()) return {};
    // The web view fills the client area (a menu bar lies outside it).
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(native->webview()), &allocation);
    // Relative to the client area, so the origin is always (0, 0); only the size comes from GTK.
    return {0, 0, allocation.width, allocation.height};
  }

  std::string title(NativeWindow& window) override {
    support::assert_main_thread();
    GtkWidget* widget = widget_of(window);
    const gchar* title = widget ? gtk_window_get_title(GTK_WINDOW(widget)) : nullptr;
    return title ? title : "";
  }

  // The same source as the window's theme-changed events.
  Theme theme(NativeWindow& /*window*/) override {
    support::assert_main_thread();
    return desktop_theme();
  }

  WindowStates states(NativeWindow& window) override {
    support::assert_main_thread();
    GtkWidget* widget = widget_of(window);
    if (!widget) return {};
    GtkWindow* gtk = GTK_WINDOW(widget);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    // Unrealized windows read as no state: not fullscreen, maximized, minimized or, under the X11
    // hint, above.
    const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
    const int spec = remembered_bits(gtk);
    const auto actions = gdk ? allowed_actions(gdk) : std::nullopt;
    const bool wm_keeps_above = gdk && window_manager_supports(gdk, "_NET_WM_STATE_ABOVE");
    // A setting turned off in the spec stays off whatever the window manager allows; one left on
    // shows only if the manager allows it. Always-on-top reads the manager's real state when it
    // supports _NET_WM_STATE_ABOVE, and otherwise the remembered request.
    return {
        .fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0,
        .maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0,
        .minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0,
        .focused = gtk_window_is_active(gtk) != FALSE,
        .decorated = gtk_window_get_decorated(gtk) != FALSE,
        .resizable = gtk_window_get_resizable(gtk) != FALSE,
        .maximizable = (spec & kMaximizable) && (allows(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ") ||
                                                 allows(actions, "_NET_WM_ACTION_MAXIMIZE_VERT")),
        .minimizable = (spec & kMinimizable) && allows(actions, "_NET_WM_ACTION_MINIMIZE"),
        .closable = gtk_window_get_deletable(gtk) != FALSE,
        .visible = gtk_widget_get_visible(widget) != FALSE,
        .enabled = gtk_widget_get_sensitive(widget) != FALSE,
        .always_on_top =
            wm_keeps_above ? (state & GDK_WINDOW_STATE_ABOVE) != 0 : (spec & kAlwaysOnTop) != 0,
    };
  }

  void set_maximized(NativeWindow& window, bool maximized) override {
    support::assert_main_thread();
    GtkWidget* widget = widget_of(window);
    // Windows not made by the GTK windowing layer are left unchanged.
    if (!widget) return;
    if (maximized) {
      gtk_window_maximize(GTK_WINDOW(widget));
    } else {
      gtk_window_unmaximize(GTK_WINDOW(widget));
    }
  }

  std::vector<MonitorInfo> monitors() override {
    support::assert_main_thread();
    std::vector<MonitorInfo> list;
    GdkDisplay* display = gdk_display_get_default();
    // With no default display the list is empty.
    if (!display) return list;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      // A missing monitor is skipped, so the list can be shorter than the count.
      if (!monitor) continue;
      MonitorInfo info;
      // On X11 GDK gives the output's connector name here, on Wayland the model.
      if (const char* model = gdk_monitor_get_model(monitor); model && *model) info.name = model;
      GdkRectangle area{};
      gdk_monitor_get_geometry(monitor, &area);
      info.geometry = rect_of(area);
      // The same rectangle is reused: the work area is the geometry less areas such as panels that
      // the desktop reserves.
      gdk_monitor_get_workarea(monitor, &area);
      info.workarea = rect_of(area);
      info.scale_factor = gdk_monitor_get_scale_factor(monitor);
      list.push_back(std::move(info));
    }
    return list;
  }

  support::LogicalPoint cursor_position() override {
    support::assert_main_thread();
    support::LogicalPoint point;
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    // Position in screen coordinates (no screen out-parameter). With no display, seat or pointer
    // the point keeps its default value.
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
      gdk_device_get_position_double(pointer, nullptr, &point.x, &point.y);
    return point;
  }

 private:
  // Null for any NativeWindow that is not a GtkNativeWindow or has no GtkWindow; every query
  // checks for this.
  static GtkWidget* widget_of(NativeWindow& window) {
    auto* native = dynamic_cast<GtkNativeWindow*>(&window);
    GtkWindow* gtk = native ? native->gtk_window() : nullptr;
    return gtk ? GTK_WIDGET(gtk) : nullptr;
  }
};

}  // namespace

void remember_window_spec(GtkWindow* window, const WindowSpec& spec) {
  // Example: a spec with only minimizable set stores 1|4 = 5. Later states() reports it not
  // maximizable, even where the window manager allows maximizing.
  const int bits = kRemembered | (spec.maximizable ? kMaximizable : 0) |
                   (spec.minimizable ? kMinimizable : 0) | (spec.always_on_top ? kAlwaysOnTop : 0);
  g_object_set_data(G_OBJECT(window), kSpecKey, GINT_TO_POINTER(bits));
}

// The queries object holds no state of its own; all state lives on the windows.
std::unique_ptr<WindowQueries> make_window_queries() {
  return std::make_unique<GtkWindowQueries>();
}

}  // namespace orvel::platform::gtk
