#include "platform/gtk/download_notice.h"

#include <string>

namespace orvel::platform::gtk {

void show_download_notice(GtkWindow* parent, std::string_view title,
                          const std::filesystem::path& file, std::string_view reason) {
  const std::string heading = file.string();
  const std::string detail(reason);
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_CLOSE, "%s", heading.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(box), std::string(title).c_str());
  // A group of its own, like the save dialog's, so that no grab of it reaches the main window.
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, GTK_WINDOW(box));
  g_object_unref(group);
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(box);
}

}  // namespace orvel::platform::gtk
