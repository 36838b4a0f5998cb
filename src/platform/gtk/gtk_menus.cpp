/*
 * Builds GTK menu widgets from MenuEntry trees: a bar packed at the top of a window's box, or a
 * pop-up anchored to the web view, with submenus built recursively by fill. Each bar, pop-up and
 * submenu holds a shared Showing with the owning window's label and the accelerator group, so an
 * activated item finds its window through its parent shell. Every item and shell widget is kept by
 * node id in items_ or shells_ until its "destroy" signal removes it, which lets update_item and
 * update_items reach every live widget of a node. Activations go to the callback set with
 * on_activate; each public entry point asserts the main thread.
 */
#include "platform/gtk/gtk_menus.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_menu_items.h"
#include "platform/gtk/gtk_native_window.h"
#include "support/thread_check.h"

namespace orvel::platform::gtk {
namespace {

// GObject data keys: the node id on each tracked widget, the Showing on each shell, and the
// current bar on a GtkWindow.
constexpr const char* kNodeKey = "orvel-menu-node";
constexpr const char* kRootKey = "orvel-menu-root";
constexpr const char* kBarKey = "orvel-menu-bar";

// One showing of a menu: the window it belongs to and the accelerator group of its items. Every
// GtkMenuShell of the showing holds it.
struct Showing {
  std::string window;
  GObjectPtr<GtkAccelGroup> accel_group;
};
using ShowingPtr = std::shared_ptr<Showing>;

// A heap copy of the shared pointer is stored on the shell and deleted by the destroy notify when
// the shell is finalised or the key is replaced, so the Showing lives as long as any shell that
// holds it.
void hold_showing(GtkWidget* shell, ShowingPtr showing) {
  auto held = std::make_unique<ShowingPtr>(std::move(showing));
  g_object_set_data_full(G_OBJECT(shell), kRootKey, held.release(), [](gpointer data) {
    // Taking ownership and dropping it at once deletes the copy and releases this shell's
    // reference.
    std::unique_ptr<ShowingPtr>(static_cast<ShowingPtr*>(data));
  });
}

// Null for a null shell or for a widget that never got a Showing, such as a parent that is not one
// of these shells.
ShowingPtr showing_of(GtkWidget* shell) {
  auto* held =
      shell ? static_cast<ShowingPtr*>(g_object_get_data(G_OBJECT(shell), kRootKey)) : nullptr;
  return held ? *held : nullptr;
}

MenuNodeId node_of(gpointer widget) {
  // track stored the id as a pointer-sized integer; a widget without it reads back as 0.
  return GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(widget), kNodeKey));
}

GtkNativeWindow* gtk_native(NativeWindow& window) {
  // Null when the window is not a GtkNativeWindow or its GtkWindow is already gone; callers treat
  // both as a vanished window.
  auto* native = dynamic_cast<GtkNativeWindow*>(&window);
  return native && native->gtk_window() ? native : nullptr;
}

// Pop-ups of GTK want the event that opened them; one opened by the page has none, so a press of
// the pointer on the window stands in for it.
struct EventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
// The event holds its own reference on the window, released when the event is freed; the time is
// taken from the event being handled, if any, and the device is the seat's pointer.
std::unique_ptr<GdkEvent, EventFree> stand_in_trigger(GdkWindow* window) {
  std::unique_ptr<GdkEvent, EventFree> event(gdk_event_new(GDK_BUTTON_PRESS));
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.send_event = TRUE;
  event->button.time = gtk_get_current_event_time();
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  if (seat) gdk_event_set_device(event.get(), gdk_seat_get_pointer(seat));
  return event;
}

class GtkMenuToolkit final : public MenuToolkit {
 public:
  GtkMenuToolkit() = default;
  GtkMenuToolkit(const GtkMenuToolkit&) = delete;
  GtkMenuToolkit& operator=(const GtkMenuToolkit&) = delete;
  // Handlers that carry this object as data are cut from every widget still tracked, so a widget
  // destroyed or activated later never calls on_destroyed or on_item_activate on a deleted
  // toolkit.
  ~GtkMenuToolkit() override {
    for (Realisations* map : {&items_, &shells_}) {
      for (const auto& [id, widgets] : *map) {
        for (GtkWidget* widget : widgets) g_signal_handlers_disconnect_by_data(widget, this);
      }
    }
  }

  void on_activate(Activated activated) override {
    support::assert_main_thread();
    activated_ = std::move(activated);
  }

  // Any existing bar goes first, its accelerator group taken off the window, so a null menu only
  // clears the bar. A new bar needs the window's child to be a GtkBox; it is packed and then moved
  // to position 0 so it sits above the other children.
  support::Status set_menu_bar(NativeWindow& window, const MenuEntry* menu) override {
    support::assert_main_thread();
    GtkNativeWindow* native = gtk_native(window);
    if (!native) return support::make_error("the window is gone");
    GtkWindow* gtk_window = native->gtk_window();
    if (auto* old_bar = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(gtk_window), kBarKey))) {
      if (ShowingPtr old = showing_of(old_bar))
        gtk_window_remove_accel_group(gtk_window, old->accel_group.get());
      // Cleared before the destroy so the key never points at a destroyed bar.
      g_object_set_data(G_OBJECT(gtk_window), kBarKey, nullptr);
      gtk_widget_destroy(old_bar);
    }
    if (!menu) return support::Unit{};
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(gtk_window));
    if (!box || !GTK_IS_BOX(box))
      return support::make_error("the window has no room for a menu bar");

    // Each bar gets its own accelerator group, added to the window so the bar's shortcuts work
    // while it is shown.
    auto showing = std::make_shared<Showing>(Showing{
        std::string(window.label()), GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new())});
    gtk_window_add_accel_group(gtk_window, showing->accel_group.get());
    GtkWidget* bar = gtk_menu_bar_new();
    start_shell(bar, menu->id, showing);
    fill(bar, menu->items, showing);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(box), bar, 0);
    gtk_widget_show(bar);
    g_object_set_data(G_OBJECT(gtk_window), kBarKey, bar);
    return support::Unit{};
  }

  // A fresh menu is built on each call. With no `at` it opens at the pointer, otherwise at that
  // point of the web view. The returned ClosePopup closes it, and `closed` runs once when the menu
  // is destroyed, however that happens.
  support::Result<ClosePopup> popup(NativeWindow& window, const MenuEntry& menu,
                                    std::optional<support::PixelPoint> at,
                                    PopupClosed closed) override {
    support::assert_main_thread();
    GtkNativeWindow* native = gtk_native(window);
    if (!native) return support::make_error("the window is gone");
    GtkWidget* toplevel = GTK_WIDGET(native->gtk_window());
    gtk_window_present(native->gtk_window());
    GdkWindow* gdk_window = gtk_widget_get_window(toplevel);
    // The GdkWindow exists only once the toplevel is realised; without it there is nothing to
    // place the menu on.
    if (!gdk_window) return support::make_error("the window is not shown");

    auto showing = std::make_shared<Showing>(Showing{
        std::string(window.label()), GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new())});
    GtkWidget* popup = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(popup), showing->accel_group.get());
    start_shell(popup, menu.id, showing);
    fill(popup, menu.items, showing);
    // Attached to the window, it opens on its screen and goes with it.
    GtkWidget* anchor = native->webview() ? GTK_WIDGET(native->webview()) : toplevel;
    gtk_menu_attach_to_widget(GTK_MENU(popup), anchor, nullptr);
    // Taken down after the loop turns: a chosen item is activated after its menu closes.
    g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                       // The idle source keeps a reference on the menu until it runs, so
                       // destruction waits a turn of the loop and the chosen item's "activate"
                       // still finds its parent shell and Showing.
                       g_idle_add_full(
                           G_PRIORITY_DEFAULT,
                           +[](gpointer data) -> gboolean {
                             gtk_widget_destroy(GTK_WIDGET(data));
                             return G_SOURCE_REMOVE;
                           },
                           g_object_ref(shell), g_object_unref);
                     }),
                     nullptr);
    // The callback is owned by the signal closure; the destroy notify below deletes it when the
    // handler goes with the menu.
    auto on_closed = std::make_unique<PopupClosed>(std::move(closed));
    g_signal_connect_data(
        popup, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
          auto* notice = static_cast<PopupClosed*>(data);
          // std::exchange empties the callback before calling it, so it runs at most once.
          if (*notice) std::exchange(*notice, nullptr)();
        }),
        on_closed.release(),
        +[](gpointer data, GClosure*) {
          std::unique_ptr<PopupClosed>(static_cast<PopupClosed*>(data));
        },
        GConnectFlags{});
    // Taken down and destroyed at once: its "deactivate" may never come when it did not get the
    // pointer.
    ClosePopup close = [weak = std::make_unique<GObjectWeakRef<GtkWidget>>(popup)] {
      support::assert_main_thread();
      // The weak reference reads null once the menu is destroyed, so calling close after the menu
      // closed by itself does nothing.
      if (const auto alive = weak->get()) {
        gtk_menu_popdown(GTK_MENU(alive.get()));
        gtk_widget_destroy(alive.get());
      }
    };

    // The event lives until the function returns, across whichever pop-up call uses it.
    const auto trigger = stand_in_trigger(gdk_window);
    if (!at) {
      gtk_menu_popup_at_pointer(GTK_MENU(popup), trigger.get());
      return close;
    }
    // Client coordinates are the web view's; GTK places menus in logical pixels of the window.
    const int scale = std::max(1, gtk_widget_get_scale_factor(toplevel));
    const support::LogicalPoint logical = support::to_logical(*at, scale);
    // std::lround rounds halves away from zero: 74.5 becomes 75.
    int x = static_cast<int>(std::lround(logical.x));
    int y = static_cast<int>(std::lround(logical.y));
    // The rectangle is relative to the toplevel's GdkWindow, so web-view coordinates are shifted
    // by the web view's place in it; if the web view sits 30 pixels down, y 75 becomes 105.
    if (anchor != toplevel) gtk_widget_translate_coordinates(anchor, toplevel, x, y, &x, &y);
    // A 1×1 rectangle with both gravities north-west puts the menu's top-left corner on the point.
    const GdkRectangle point{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(popup), gdk_window, &point, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger.get());
    return close;
  }

  void update_item(const MenuEntry& item) override {
    support::assert_main_thread();
    const auto found = items_.find(item.id);
    if (found == items_.end()) return;
    const std::vector<GtkWidget*> widgets = found->second;
    for (GtkWidget* widget : widgets) {
      // Passing on_item_activate and this lets apply_entry hold back that handler while it sets a
      // check mark, so the update does not report an activation.
      apply_entry(widget, item, G_CALLBACK(&GtkMenuToolkit::on_item_activate), this);
    }
  }

  void update_items(const MenuEntry& menu) override {
    support::assert_main_thread();
    const auto found = shells_.find(menu.id);
    if (found == shells_.end()) return;
    const std::vector<GtkWidget*> shells = found->second;  // rebuilding changes the map
    for (GtkWidget* shell : shells) {
      // Destroying the old children takes them out of items_ and shells_ through on_destroyed;
      // fill then rebuilds them under the shell's own Showing, so the new items keep its window
      // and accelerator group.
      GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
      for (GList* child = children; child; child = child->next)
        gtk_widget_destroy(GTK_WIDGET(child->data));
      g_list_free(children);
      fill(shell, menu.items, showing_of(shell));
    }
  }

  void perform(NativeWindow& window, WindowAction action) override {
    support::assert_main_thread();
    GtkNativeWindow* native = gtk_native(window);
    if (!native) return;
    GtkWindow* gtk_window = native->gtk_window();
    // Edit actions do nothing when the window has no web view.
    const auto edit = [native](const char* command) {
      if (native->webview()) webkit_web_view_execute_editing_command(native->webview(), command);
    };
    switch (action) {
      case WindowAction::copy:
        return edit(WEBKIT_EDITING_COMMAND_COPY);
      case WindowAction::cut:
        return edit(WEBKIT_EDITING_COMMAND_CUT);
      case WindowAction::paste:
        return edit(WEBKIT_EDITING_COMMAND_PASTE);
      case WindowAction::select_all:
        return edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      case WindowAction::undo:
        return edit(WEBKIT_EDITING_COMMAND_UNDO);
      case WindowAction::redo:
        return edit(WEBKIT_EDITING_COMMAND_REDO);
      case WindowAction::minimize:
        return gtk_window_iconify(gtk_window);
      case WindowAction::maximize:
        return gtk_window_maximize(gtk_window);
      case WindowAction::hide:
        return gtk_widget_hide(GTK_WIDGET(gtk_window));
      case WindowAction::close:
        // The same delete event as the window manager's close button: the close request path.
        return gtk_window_close(gtk_window);
    }
  }

  void show_about(NativeWindow* owner, const AboutBox& about) override {
    support::assert_main_thread();
    GtkWindow* parent = nullptr;
    // A missing or non-GTK owner leaves the dialog without a parent.
    if (owner) {
      if (GtkNativeWindow* native = gtk_native(*owner)) parent = native->gtk_window();
    }
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                               GTK_BUTTONS_OK, "%s", about.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), about.title.c_str());
    // Not modal: the application goes on while the box is open.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
  }

 private:
  // A shell (bar, pop-up or submenu) that shows the items of `id`.
  void start_shell(GtkWidget* shell, MenuNodeId id, const ShowingPtr& showing) {
    hold_showing(shell, showing);
    track(shells_, shell, id);
  }

  // Items are appended in order. Separators are neither tracked nor connected, so they are never
  // updated or activated; a submenu item gets a new GtkMenu sharing the same Showing and
  // accelerator group, filled recursively; any other item reports through on_item_activate. A null
  // Showing leaves the shell empty.
  void fill(GtkWidget* shell, const std::vector<MenuEntry>& items, const ShowingPtr& showing) {
    if (!showing) return;
    for (const MenuEntry& entry : items) {
      GtkWidget* item = new_item_widget(entry, showing->accel_group.get());
      if (entry.kind != MenuEntry::Kind::separator) track(items_, item, entry.id);
      if (entry.kind == MenuEntry::Kind::submenu) {
        GtkWidget* submenu = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(submenu), showing->accel_group.get());
        start_shell(submenu, entry.id, showing);
        fill(submenu, entry.items, showing);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
      } else if (entry.kind != MenuEntry::Kind::separator) {
        g_signal_connect(item, "activate", G_CALLBACK(&GtkMenuToolkit::on_item_activate), this);
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
  }

  using Realisations = std::unordered_map<MenuNodeId, std::vector<GtkWidget*>>;

  // Every widget that shows a node is known until it is destroyed.
  void track(Realisations& map, GtkWidget* widget, MenuNodeId id) {
    // One node may have several widgets, one per bar or pop-up showing it; each widget carries its
    // single id.
    g_object_set_data(G_OBJECT(widget), kNodeKey, GSIZE_TO_POINTER(id));
    map[id].push_back(widget);
    // on_destroyed reads the stored id back to find the widget's list.
    g_signal_connect(widget, "destroy", G_CALLBACK(&GtkMenuToolkit::on_destroyed), this);
  }

  // Both maps are searched because a submenu entry's id names its item in items_ and its shell in
  // shells_; a list left empty is erased, so finds fail for nodes no longer shown.
  static void on_destroyed(GtkWidget* widget, gpointer self_ptr) {
    auto* self = static_cast<GtkMenuToolkit*>(self_ptr);
    const MenuNodeId id = node_of(widget);
    for (Realisations* map : {&self->items_, &self->shells_}) {
      const auto found = map->find(id);
      if (found == map->end()) continue;
      std::erase(found->second, widget);
      if (found->second.empty()) map->erase(found);
    }
  }

  static void on_item_activate(GtkMenuItem* item, gpointer self_ptr) {
    auto* self = static_cast<GtkMenuToolkit*>(self_ptr);
    // The item's parent is the shell it was appended to, which holds the Showing and so the window
    // label reported with the node id; nothing is reported without a Showing or a callback.
    const ShowingPtr showing = showing_of(gtk_widget_get_parent(GTK_WIDGET(item)));
    if (!showing || !self->activated_) return;
    self->activated_(showing->window, node_of(item));
  }

  Activated activated_;
  Realisations items_;   // item widgets by node
  Realisations shells_;  // bars, pop-ups and submenus by the node whose items they show
};

}  // namespace

std::unique_ptr<MenuToolkit> make_menu_toolkit() {
  return std::make_unique<GtkMenuToolkit>();
}

}  // namespace orvel::platform::gtk
