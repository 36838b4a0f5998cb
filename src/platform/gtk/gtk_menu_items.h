#pragma once

#include <gtk/gtk.h>

#include "platform/menus.h"

// The widgets of one menu item: a GtkMenuItem (a GtkCheckMenuItem for check items, a
// GtkSeparatorMenuItem for separators) holding a picture and an accelerator label side by side.
namespace orvel::platform::gtk {

// A new item widget for `entry` (its text, state, accelerator and picture applied; no submenu),
// shown. Its accelerator goes to `accel_group`.
[[nodiscard]] GtkWidget* new_item_widget(const MenuEntry& entry, GtkAccelGroup* accel_group);

// Shows the entry's text (with '&' access keys as mnemonics), state, accelerator and picture on
// an item made by new_item_widget. `quiet` is a handler of the item's "activate" that a change of
// the check mark must not run.
void apply_entry(GtkWidget* item, const MenuEntry& entry, GCallback quiet, gpointer quiet_data);

// The key and modifiers of an accelerator in GDK's terms; false when GTK cannot take it.
[[nodiscard]] bool gdk_accelerator(const Accelerator& accelerator, guint& key,
                                   GdkModifierType& modifiers);

}  // namespace orvel::platform::gtk
