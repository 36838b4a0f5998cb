/*
 * Watches a GtkWindow and its WebKit web view and turns their signals into WindowEvents reports:
 * moves, resizes, focus, scale and theme changes, close requests, document commits and starts,
 * web-process ends and file drags. Size, position, scale and theme are kept as last-seen values so
 * repeats are dropped, and the first size or position is only recorded. Outside file drags are
 * caught ahead of the web view through the drag_ state: the first motion asks for the URI list,
 * its arrival reports enter, a leave is confirmed on idle, and a drop reports the local paths.
 * disconnect_all removes every handler and the pending idle check that use this object as data.
 */
#include "platform/gtk/gtk_native_window.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gtk_theme.h"

namespace orvel::platform::gtk {
namespace {

// Only URIs that g_filename_from_uri converts are kept, so the result can be empty even when the
// drag offered URIs; with no URI list at all it is empty too.
std::vector<std::string> local_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = uris; *uri; ++uri) {
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {  // local files only
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  return paths;
}

GdkAtom uri_list() {
  return gdk_atom_intern_static_string("text/uri-list");
}

}  // namespace

void GtkNativeWindow::disconnect_all() {
  // The idle leave check carries this object as data, so it is removed with the signal handlers.
  if (drag_.leave_check) g_source_remove(std::exchange(drag_.leave_check, 0));
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  if (webview_) g_signal_handlers_disconnect_by_data(webview_, this);
  if (GtkSettings* settings = gtk_settings_get_default())
    g_signal_handlers_disconnect_by_data(settings, this);
}

int GtkNativeWindow::scale() const {
  // Without a window the scale falls back to 1.
  return window_ ? gtk_widget_get_scale_factor(window_) : 1;
}

support::PhysicalSize GtkNativeWindow::inner_size() const {
  if (!webview_) return {};
  GtkAllocation allocation{};
  gtk_widget_get_allocation(GTK_WIDGET(webview_), &allocation);
  // The allocation is in logical pixels; it is converted to physical with the current scale
  // factor.
  return support::size_of(support::to_physical(
      support::LogicalRect{0, 0, allocation.width, allocation.height}, scale()));
}

support::PhysicalPosition GtkNativeWindow::physical(gint x, gint y) const {
  return support::position_of(support::to_physical(support::LogicalRect{x, y, 0, 0}, scale()));
}

// Window events.

void GtkNativeWindow::connect_window_events() {
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkNativeWindow::on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkNativeWindow::on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkNativeWindow::on_focus_out), this);
  // Recorded before the notify handler is connected, so the first notification compares with the
  // starting factor.
  last_scale_ = scale();
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(&GtkNativeWindow::on_scale_factor),
                   this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkNativeWindow::on_delete), this);
  if (GtkSettings* settings = gtk_settings_get_default()) {
    // Likewise the starting theme, for on_theme_setting to compare with.
    last_theme_ = desktop_theme();
    for (const char* property :
         {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"}) {
      g_signal_connect(settings, property, G_CALLBACK(&GtkNativeWindow::on_theme_setting), this);
    }
  }
  if (webview_) {
    // The web view fills the window: its allocation is the client area.
    g_signal_connect_after(webview_, "size-allocate",
                           G_CALLBACK(&GtkNativeWindow::on_size_allocate), this);
    g_signal_connect(webview_, "load-changed", G_CALLBACK(&GtkNativeWindow::on_load_changed), this);
    g_signal_connect(webview_, "user-message-received",
                     G_CALLBACK(&GtkNativeWindow::on_user_message), this);
    g_signal_connect(webview_, "web-process-terminated",
                     G_CALLBACK(&GtkNativeWindow::on_web_process_terminated), this);
  }
}

void GtkNativeWindow::on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  const support::PhysicalSize size = self->inner_size();
  // The first allocation only records the size; later allocations report window_resized only when
  // the physical size differs.
  if (self->last_size_ == size) return;
  const bool first = !self->last_size_;
  self->last_size_ = size;
  if (!first)
    self->report([&](WindowEvents& events) { events.window_resized(self->label_, size); });
}

gboolean GtkNativeWindow::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return FALSE;
  gint x = 0, y = 0;
  // The origin is in logical pixels; like the size, the first position is stored without a report.
  gdk_window_get_root_origin(window, &x, &y);  // the frame's corner when there is one
  const support::PhysicalPosition position = self->physical(x, y);
  if (self->last_position_ != position) {
    const bool first = !self->last_position_;
    self->last_position_ = position;
    if (!first)
      self->report([&](WindowEvents& events) { events.window_moved(self->label_, position); });
  }
  return FALSE;  // GTK's own handling follows
}

gboolean GtkNativeWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  self->report([&](WindowEvents& events) { events.focus_changed(self->label_, true); });
  return FALSE;
}

gboolean GtkNativeWindow::on_focus_out(GtkWidget*, GdkEventFocus*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  self->report([&](WindowEvents& events) { events.focus_changed(self->label_, false); });
  return FALSE;
}

void GtkNativeWindow::on_scale_factor(GObject*, GParamSpec*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  const int factor = self->scale();
  // Only a real change of factor is reported, together with the inner size at the new factor.
  if (self->last_scale_ == factor) return;
  self->last_scale_ = factor;
  const support::PhysicalSize size = self->inner_size();
  self->report([&](WindowEvents& events) {
    events.scale_changed(self->label_, static_cast<double>(factor), size);
  });
}

void GtkNativeWindow::on_theme_setting(GObject*, GParamSpec*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  const Theme theme = desktop_theme();
  // Either setting can change without changing the resulting Theme, and then nothing is reported.
  if (self->last_theme_ == theme) return;
  self->last_theme_ = theme;
  self->report([&](WindowEvents& events) { events.theme_changed(self->label_, theme); });
}

gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  bool keep_open = false;
  // keep_open starts false, so unless close_requested answers true GTK goes on to destroy the
  // window.
  self->report([&](WindowEvents& events) { keep_open = events.close_requested(self->label_); });
  return keep_open ? TRUE : FALSE;  // FALSE: GTK destroys the window
}

void GtkNativeWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent load, gpointer self_ptr) {
  // Only the commit of a new document is reported; other load phases are ignored.
  if (load != WEBKIT_LOAD_COMMITTED) return;
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  self->report([&](WindowEvents& events) { events.document_replaced(self->label_); });
}

// The module's notice of a new document. It comes after the commit of that document: both are sent
// by the document's web process, in that order, over one connection.
gboolean GtkNativeWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message,
                                          gpointer self_ptr) {
  const auto document = started_document(message);
  if (!document) return FALSE;  // another handler's
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  self->report([&](WindowEvents& events) { events.document_started(self->label_, *document); });
  // TRUE marks the message as handled.
  return TRUE;
}

void GtkNativeWindow::on_web_process_terminated(WebKitWebView* webview,
                                                WebKitWebProcessTerminationReason reason,
                                                gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  // Any reason other than the memory limit or an API request counts as a crash; the URL is empty
  // when the web view has none.
  WebProcessEnd end = WebProcessEnd::crashed;
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) end = WebProcessEnd::memory_limit;
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) end = WebProcessEnd::ended_on_request;
  const char* uri = webkit_web_view_get_uri(webview);
  const std::string url = uri ? uri : "";
  self->report([&](WindowEvents& events) { events.web_process_ended(self->label_, end, url); });
}

// File drags.

void GtkNativeWindow::connect_file_drops() {
  if (!webview_) return;
  // Instance handlers run before the web view's own (class) handlers, which they keep from
  // seeing the drag.
  g_signal_connect(webview_, "drag-motion", G_CALLBACK(&GtkNativeWindow::on_drag_motion), this);
  g_signal_connect(webview_, "drag-leave", G_CALLBACK(&GtkNativeWindow::on_drag_leave), this);
  g_signal_connect(webview_, "drag-drop", G_CALLBACK(&GtkNativeWindow::on_drag_drop), this);
  g_signal_connect(webview_, "drag-data-received",
                   G_CALLBACK(&GtkNativeWindow::on_drag_data_received), this);
}

bool GtkNativeWindow::offers_files(GtkWidget* widget, GdkDragContext* context) {
  (void)widget;
  if (gtk_drag_get_source_widget(context)) return false;  // a drag of our own page
  // Only drags offering a text/uri-list target are taken.
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
  }
  return false;
}

gboolean GtkNativeWindow::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                         guint time, gpointer self_ptr) {
  // FALSE leaves other drags to the web view's handlers.
  if (!offers_files(widget, context)) return FALSE;
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  if (self->drag_.leave_check) {
    // Back over the window before the leave was reported: the same drag goes on.
    g_source_remove(std::exchange(self->drag_.leave_check, 0));
  }
  const support::PhysicalPosition position = self->physical(x, y);
  // After enter has been reported each motion reports over; before that, the first motion asks for
  // the data once and further motions report nothing until it arrives.
  if (self->drag_.entered) {
    self->report([&](WindowEvents& events) {
      events.file_drag(self->label_, {.phase = FileDrag::Phase::over, .position = position});
    });
  } else if (!self->drag_.data_requested) {
    // The enter event carries the paths: it goes out when they arrive.
    self->drag_.data_requested = true;
    self->drag_.position = position;
    gtk_drag_get_data(widget, context, uri_list(), time);
  }
  // TRUE claims the motion so the web view does not act on it.
  return TRUE;
}

void GtkNativeWindow::on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  // GTK emits drag-leave before drag-drop, so the leave is confirmed on idle, by which time a drop
  // has set dropping; nothing is scheduled for a drag never asked for or when a check is already
  // pending.
  if (!self->drag_.data_requested || self->drag_.leave_check) return;
  self->drag_.leave_check = g_idle_add(&GtkNativeWindow::on_drag_left, self);
}

gboolean GtkNativeWindow::on_drag_left(gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  // Cleared first because the source ends on return and drag_ended would otherwise remove it
  // again.
  self->drag_.leave_check = 0;
  // A drop is under way and ends the drag itself.
  if (self->drag_.dropping) return G_SOURCE_REMOVE;
  // Read before drag_ended resets drag_: a leave is reported only when an enter was.
  const bool entered = self->drag_.entered;
  self->drag_ended();
  if (entered) {
    self->report([&](WindowEvents& events) {
      events.file_drag(self->label_, {.phase = FileDrag::Phase::leave});
    });
  }
  return G_SOURCE_REMOVE;
}

gboolean GtkNativeWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                       guint time, gpointer self_ptr) {
  if (!offers_files(widget, context)) return FALSE;
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  // Marks the drop so a pending leave check stands down and the arriving data takes the drop path;
  // the position is kept for the drop report.
  self->drag_.dropping = true;
  self->drag_.position = self->physical(x, y);
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void GtkNativeWindow::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                            GtkSelectionData* data, guint, guint time,
                                            gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  const bool dropped = self->drag_.dropping;
  // Entering means motion asked for the data and enter is not yet reported; any other data belongs
  // to the web view.
  const bool entering = !dropped && self->drag_.data_requested && !self->drag_.entered;
  if (!dropped && !entering) return;  // the page's own drag
  // Stops the web view's own handler from also taking this data.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths = local_paths(data);
  const support::PhysicalPosition position = self->drag_.position;
  if (entering) {
    self->drag_.entered = true;
    self->report([&](WindowEvents& events) {
      events.file_drag(
          self->label_,
          {.phase = FileDrag::Phase::enter, .paths = std::move(paths), .position = position});
    });
    return;
  }
  // The drop counts as done when at least one local path came; the source is not asked to delete.
  // With no paths the drag ends without a report.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  self->drag_ended();
  if (paths.empty()) return;
  // The core may close the window from here: touch nothing of this object afterwards.
  const std::string label = self->label_;
  WindowEvents& events = self->events_;
  self->guard_([&] {
    events.file_drag(
        label, {.phase = FileDrag::Phase::drop, .paths = std::move(paths), .position = position});
  });
}

// Removes any pending leave check and resets every drag flag and the stored position for the next
// drag.
void GtkNativeWindow::drag_ended() {
  if (drag_.leave_check) g_source_remove(std::exchange(drag_.leave_check, 0));
  drag_ = {};
}

}  // namespace orvel::platform::gtk
