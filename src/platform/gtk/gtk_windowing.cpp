/*
 * Runs the GTK main loop and builds WebKit windows for the platform layer. run() installs a ready
 * callback and quit-signal handlers, spins the loop, then ends downloads and drops unrun tasks.
 * post() lets any thread queue work as idle sources, tracked in pending_ under posted_mutex_. Once
 * exit() or the loop's end clears accepting_, post() refuses further work. create_window turns a
 * WindowSpec into a configured GtkWindow holding a box with the web view. Callbacks run through
 * guard_, whose held exception run() rethrows after cleanup.
 */
#include "platform/gtk/gtk_windowing.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/gtk/callback_guard.h"
#include "platform/gtk/display_loss.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_native_window.h"
#include "platform/gtk/gtk_pixbuf.h"
#include "platform/gtk/gtk_webview.h"
#include "platform/gtk/gtk_window_queries.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/program_identity.h"

namespace orvel::platform::gtk {
namespace {

// Rounds half up for non-negative sizes: 799.5 becomes 800, 799.4 becomes 799.
int logical(double pixels) {
  return static_cast<int>(pixels + 0.5);
}

class GtkWindowingImpl final : public Windowing, public MainThread {
 public:
  // Made on the thread that will run the loop.
  explicit GtkWindowingImpl(GtkOptions options)
      : main_thread_(std::this_thread::get_id()),
        loop_(g_main_loop_new(nullptr, FALSE)),
        webviews_(guard_, *this, options) {
    // The guard is given the loop after the loop exists; members are built in declaration order,
    // guard before loop.
    guard_.set_loop(loop_);
  }
  GtkWindowingImpl(const GtkWindowingImpl&) = delete;
  GtkWindowingImpl& operator=(const GtkWindowingImpl&) = delete;
  ~GtkWindowingImpl() override { g_main_loop_unref(loop_); }

  int run(std::function<void()> ready) override {
    ready_ = std::move(ready);
    // Queued before the loop runs, so `ready` runs from inside the loop on its first idle pass.
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkWindowingImpl::on_first_ready, this, nullptr);
    // A request to quit from the session or a terminal ends the loop as a closed window does.
    const guint term = g_unix_signal_add(SIGTERM, &GtkWindowingImpl::on_quit_signal, this);
    const guint interrupt = g_unix_signal_add(SIGINT, &GtkWindowingImpl::on_quit_signal, this);
    g_main_loop_run(loop_);
    // The process ends without tearing down what the loop served: no download outlives it.
    webviews_.end_downloads();
    // After end_downloads, so no task left in the queue runs against the finished loop.
    drop_pending_tasks();
    g_source_remove(term);
    g_source_remove(interrupt);
    // Called last, after the signal sources are gone, so nothing that run() registered outlives
    // it.
    guard_.rethrow_held();
    return exit_code_;
  }

  void exit(int code) override {
    exit_code_ = code;
    {
      std::lock_guard lock(posted_mutex_);
      // Cleared before quitting, so a post() racing with the quit is refused rather than queued
      // behind the loop's end.
      accepting_ = false;
    }
    g_main_loop_quit(loop_);
  }

  bool is_current() const override { return std::this_thread::get_id() == main_thread_; }
  bool takes_work() const override {
    std::lock_guard lock(posted_mutex_);
    return accepting_;
  }

  bool post(support::UniqueFunction<void()> task) override {
    // Idle sources of one priority run in the order they were added.
    struct Posted {
      GtkWindowingImpl* self;
      guint source = 0;
      support::UniqueFunction<void()> task;
    };
    // Held across adding the source and recording its id. The callback takes the same lock, so
    // even on another thread it cannot erase the id before it has been inserted.
    std::lock_guard lock(posted_mutex_);
    // A task posted after the loop was asked to end would never run.
    if (!accepting_) return false;
    auto posted = std::make_unique<Posted>(Posted{this, 0, std::move(task)});
    Posted* p = posted.get();
    p->source = g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<Posted*>(data);
          {
            std::lock_guard lock(p->self->posted_mutex_);
            // Erased before running, so drop_pending_tasks never removes a source that is already
            // running.
            p->self->pending_.erase(p->source);
          }
          // Ownership of the Posted block stays with the source's destroy notify, which frees it
          // once the callback returns G_SOURCE_REMOVE.
          p->self->guard_(p->task);
          return G_SOURCE_REMOVE;
        },
        posted.release(),
        [](gpointer data) { std::unique_ptr<Posted>(static_cast<Posted*>(data)); });
    // Still under the lock: the id is known only after g_idle_add_full returns.
    pending_.insert(p->source);
    return true;
  }

  support::Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                               const WebViewSpec& web,
                                                               WindowEvents& events) override {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window) return support::make_error("failed to create window");
    GtkWindow* win = GTK_WINDOW(window);
    gtk_window_set_title(win, spec.title.c_str());

    // Each minimum is applied before each maximum, so the maximum wins a conflict. Example: width
    // 300 with minimum 400 and maximum 350 becomes 400, then 350.
    double width = spec.width;
    double height = spec.height;
    if (spec.min_width && width < *spec.min_width) width = *spec.min_width;
    if (spec.min_height && height < *spec.min_height) height = *spec.min_height;
    if (spec.max_width && width > *spec.max_width) width = *spec.max_width;
    if (spec.max_height && height > *spec.max_height) height = *spec.max_height;
    gtk_window_set_default_size(win, logical(width), logical(height));

    GdkGeometry hints{};
    int hint_mask = 0;
    // An unset minimum counts as 0 and an unset maximum as G_MAXINT, so only the given dimension
    // constrains.
    if (spec.min_width || spec.min_height) {
      hints.min_width = logical(spec.min_width.value_or(0));
      hints.min_height = logical(spec.min_height.value_or(0));
      hint_mask |= GDK_HINT_MIN_SIZE;
    }
    if (spec.max_width || spec.max_height) {
      hints.max_width = spec.max_width ? logical(*spec.max_width) : G_MAXINT;
      hints.max_height = spec.max_height ? logical(*spec.max_height) : G_MAXINT;
      hint_mask |= GDK_HINT_MAX_SIZE;
    }
    if (hint_mask)
      gtk_window_set_geometry_hints(win, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));

    gtk_window_set_resizable(win, spec.resizable);
    gtk_window_set_decorated(win, spec.decorations);
    gtk_window_set_deletable(win, spec.closable);
    gtk_window_set_skip_taskbar_hint(win, spec.skip_taskbar);
    gtk_window_set_keep_above(win, spec.always_on_top);
    gtk_window_set_keep_below(win, spec.always_on_bottom);
    gtk_window_set_accept_focus(win, spec.focusable);
    // Stored on the GtkWindow for states() to read back when the window manager gives no answer.
    remember_window_spec(win, spec);
    gtk_window_set_focus_on_map(win, spec.focus);
    if (spec.center) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    // Applied after centering, so explicit coordinates override GTK_WIN_POS_CENTER; both are
    // needed, and one alone is ignored.
    if (spec.x && spec.y) gtk_window_move(win, logical(*spec.x), logical(*spec.y));
    if (auto icon = pixbuf_from_rgba(spec.icon.rgba, spec.icon.width, spec.icon.height))
      gtk_window_set_icon(win, icon.get());

    auto created = webviews_.create(web);
    if (!created) {
      // The toplevel made above is destroyed so a failed web view leaves no window behind.
      gtk_widget_destroy(window);
      return std::move(created).error();
    }
    WebKitWebView* webview = created.value();
    // A vertical box, so that a menu bar can stand above the web view.
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(content), GTK_WIDGET(webview), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), content);

    // Created before maximize, fullscreen and show, so the native window exists before those calls
    // run.
    auto native = std::make_unique<GtkNativeWindow>(spec.label, window, webview, guard_, events);
    if (spec.maximized) gtk_window_maximize(win);
    if (spec.fullscreen) gtk_window_fullscreen(win);
    if (spec.visible) {
      gtk_widget_show_all(window);
      // Focus goes to the web view only when the window is shown.
      if (spec.focus) gtk_widget_grab_focus(GTK_WIDGET(webview));
    }
    return std::unique_ptr<NativeWindow>(std::move(native));
  }

  std::string local_origin(std::string_view scheme, bool /*https*/) const override {
    // WebKitGTK serves local schemes as custom schemes of their own; http(s) cannot be taken over.
    return std::string(scheme) + "://localhost";
  }

 private:
  static gboolean on_first_ready(gpointer self_ptr) {
    auto* self = static_cast<GtkWindowingImpl*>(self_ptr);
    // std::exchange empties ready_ before the call, so the callable is released once it has run.
    self->guard_([self] { std::exchange(self->ready_, nullptr)(); });
    return G_SOURCE_REMOVE;
  }

  // Tasks still waiting when the loop has ended are destroyed unrun, so that whoever waits for one
  // learns that it will never run.
  void drop_pending_tasks() {
    std::vector<guint> sources;
    {
      std::lock_guard lock(posted_mutex_);
      accepting_ = false;
      // Copied and cleared under the lock; g_source_remove then runs each destroy notify,
      // destroying the task unrun.
      sources.assign(pending_.begin(), pending_.end());
      pending_.clear();
    }
    // Outside the lock: destroying a task may post again (and be refused).
    for (const guint source : sources) g_source_remove(source);
  }

  static gboolean on_quit_signal(gpointer self_ptr) {
    static_cast<GtkWindowingImpl*>(self_ptr)->exit(0);
    // The source is kept, so run() can still remove it by its id.
    return G_SOURCE_CONTINUE;
  }

  std::thread::id main_thread_;
  CallbackGuard guard_;
  GMainLoop* loop_;
  WebviewFactory webviews_;
  std::function<void()> ready_;
  int exit_code_ = 0;
  mutable std::mutex posted_mutex_;
  bool accepting_ = true;    // under posted_mutex_
  std::set<guint> pending_;  // idle sources of posted tasks not run yet; under posted_mutex_
};

}  // namespace

support::Result<std::unique_ptr<Windowing>> make_windowing(GtkOptions options) {
  // Called before GTK is initialized; the window class is named only after a display has opened.
  name_program();
  // Fails when no display opens; the message names DISPLAY, or nothing when it is unset.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return support::make_error(std::string("failed to initialize gtk: cannot open display ") +
                               (display ? display : ""));
  }
  name_window_class();
  clean_up_when_display_is_lost();
  return std::unique_ptr<Windowing>(std::make_unique<GtkWindowingImpl>(options));
}

}  // namespace orvel::platform::gtk
