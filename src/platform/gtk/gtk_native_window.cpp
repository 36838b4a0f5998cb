#include "platform/gtk/gtk_native_window.h"

#include <vector>

namespace orvel::platform::gtk {

void GtkNativeWindow::connect_file_drops() {
  if (!webview_) return;
  // Instance handlers run before the web view's own (class) handlers, which they keep from
  // seeing the drag.
  g_signal_connect(webview_, "drag-motion", G_CALLBACK(&GtkNativeWindow::on_drag_motion), this);
  g_signal_connect(webview_, "drag-drop", G_CALLBACK(&GtkNativeWindow::on_drag_drop), this);
  g_signal_connect(webview_, "drag-data-received",
                   G_CALLBACK(&GtkNativeWindow::on_drag_data_received), this);
}

bool GtkNativeWindow::offers_files(GtkWidget* widget, GdkDragContext* context) {
  (void)widget;
  if (gtk_drag_get_source_widget(context)) return false;  // a drag of our own page
  const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  }
  return false;
}

gboolean GtkNativeWindow::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                         guint time, gpointer) {
  if (!offers_files(widget, context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean GtkNativeWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                       guint time, gpointer self) {
  if (!offers_files(widget, context)) return FALSE;
  static_cast<GtkNativeWindow*>(self)->awaiting_drop_ = true;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void GtkNativeWindow::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                            GtkSelectionData* data, guint, guint time,
                                            gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  if (!self->awaiting_drop_) return;  // the page's own drag
  self->awaiting_drop_ = false;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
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
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (paths.empty()) return;
  const std::string label = self->label_;
  WindowEvents& events = self->events_;
  self->guard_([&] { events.files_dropped(label, std::move(paths)); });
}

}  // namespace orvel::platform::gtk
