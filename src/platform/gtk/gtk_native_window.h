#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/callback_guard.h"
#include "platform/gtk/gtk_webview.h"
#include "platform/gtk/ipc_messages.h"
#include "platform/windowing.h"
#include "support/thread_check.h"

namespace orvel::platform::gtk {

// A top-level GTK window with its web view. Other GTK parts (dialogs) reach the GtkWindow through
// it.
class GtkNativeWindow final : public NativeWindow {
 public:
  GtkNativeWindow(std::string label, GtkWidget* window, WebKitWebView* webview,
                  CallbackGuard& guard, WindowEvents& events)
      : label_(std::move(label)),
        window_(window),
        webview_(webview),
        guard_(guard),
        events_(events) {
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkNativeWindow::on_destroy), this);
    connect_window_events();
    connect_file_drops();
  }
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;
  ~GtkNativeWindow() override {
    disconnect_all();
    if (window_) gtk_widget_destroy(window_);
  }

  std::string_view label() const override { return label_; }
  // The GTK window, or nullptr once it is destroyed.
  [[nodiscard]] GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  [[nodiscard]] WebKitWebView* webview() const { return webview_; }
  bool with_native_webview(const std::function<void(NativeWebview&)>& closure) override {
    support::assert_main_thread();
    if (!webview_) return false;
    GtkNativeWebview native(webview_, guard_);  // its own reference, released on return
    closure(native);
    return true;
  }
  void load_url(std::string_view url) override {
    support::assert_main_thread();
    if (webview_) webkit_web_view_load_uri(webview_, std::string(url).c_str());
  }
  void evaluate_script(std::string_view document_token, std::string_view script) override {
    support::assert_main_thread();
    if (!webview_) return;  // the page is gone: nothing to run it in
    const auto guarded = only_in_document(document_token, script);
    if (!guarded) return;
    webkit_web_view_evaluate_javascript(webview_, guarded->data(),
                                        static_cast<gssize>(guarded->size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

 private:
  static void on_destroy(GtkWidget*, gpointer self_ptr) {
    auto* self = static_cast<GtkNativeWindow*>(self_ptr);
    self->disconnect_all();   // nothing of a window on its way out reaches the core
    self->window_ = nullptr;  // GTK destroys it; we no longer own it
    self->webview_ = nullptr;
    // The core may delete this object from inside the callback: touch nothing afterwards.
    CallbackGuard& guard = self->guard_;
    WindowEvents& events = self->events_;
    const std::string label = self->label_;
    guard([&] { events.window_destroyed(label); });
  }

  // Calls into the core through the guard.
  template <class F>
  void report(F&& f) {
    guard_([&] { f(events_); });
  }
  void disconnect_all();
  // Pixels of the window as the core counts them.
  [[nodiscard]] int scale() const;
  [[nodiscard]] support::PhysicalSize inner_size() const;

  // Size, position, focus, scale, theme, close requests, new documents and the end of the web
  // process.
  void connect_window_events();
  static void on_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_in(GtkWidget* widget, GdkEventFocus* event, gpointer self);
  static gboolean on_focus_out(GtkWidget* widget, GdkEventFocus* event, gpointer self);
  static void on_scale_factor(GObject* widget, GParamSpec* spec, gpointer self);
  static void on_theme_setting(GObject* settings, GParamSpec* spec, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_load_changed(WebKitWebView* webview, WebKitLoadEvent load, gpointer self);
  static gboolean on_user_message(WebKitWebView* webview, WebKitUserMessage* message,
                                  gpointer self);
  static void on_web_process_terminated(WebKitWebView* webview,
                                        WebKitWebProcessTerminationReason reason, gpointer self);

  // Files dragged in from other programs are taken by the window, not given to the page: they are
  // reported as drag events of the window (enter, over, drop, leave). Drags that start inside the
  // page stay the page's.
  void connect_file_drops();
  static bool offers_files(GtkWidget* widget, GdkDragContext* context);
  static gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 guint time, gpointer self);
  static void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                               guint time, gpointer self);
  static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                    GtkSelectionData* data, guint, guint time, gpointer self);
  static gboolean on_drag_left(gpointer self);
  [[nodiscard]] support::PhysicalPosition physical(gint x, gint y) const;
  void drag_ended();

  // What this window knows of a drag of files over it. GTK reports leaving the web view also just
  // before a drop, so a leave is only reported once the loop has turned without a drop.
  struct FileDragState {
    bool data_requested = false;  // for the paths of the enter event
    bool entered = false;         // the enter event went out
    bool dropping = false;
    support::PhysicalPosition position;  // of the enter or the drop
    guint leave_check = 0;               // idle source that reports the leave
  };

  std::string label_;
  FileDragState drag_;
  std::optional<support::PhysicalSize> last_size_;
  std::optional<support::PhysicalPosition> last_position_;
  int last_scale_ = 1;
  std::optional<Theme> last_theme_;
  GtkWidget* window_;
  WebKitWebView* webview_;
  CallbackGuard& guard_;
  WindowEvents& events_;
};

}  // namespace orvel::platform::gtk
