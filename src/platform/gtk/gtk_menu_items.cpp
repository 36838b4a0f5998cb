/*
 * Builds GTK menu items from MenuEntry values and updates them in place. new_item_widget packs an
 * icon and an accelerator label into each item and stores the label, the image and the accel group
 * as data on the item. apply_entry reads that data back to set the text, sensitivity, check mark,
 * accelerator and icon. The accelerator last added is also stored on the item, so that applying an
 * unchanged entry again leaves the accel group untouched. gdk_accelerator maps the platform
 * Accelerator to a GDK keyval and modifier mask.
 */
#include "platform/gtk/gtk_menu_items.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/gtk/gtk_pixbuf.h"
#include "support/enum_table.h"

namespace orvel::platform::gtk {
namespace {

// Keys of the item's object data. It is set without destroy notifiers, so no reference of the
// label, image or group is held through it.
constexpr const char* kLabelKey = "orvel-menu-label";
constexpr const char* kImageKey = "orvel-menu-image";
constexpr const char* kAccelGroupKey = "orvel-menu-accel-group";
// The keyval and modifiers of the accelerator currently added to the item, stored as pointer-sized
// integers. A key of 0 means none was added.
constexpr const char* kAccelKeyKey = "orvel-menu-accel-key";
constexpr const char* kAccelModsKey = "orvel-menu-accel-mods";
constexpr int kIconSize = 16;  // logical pixels, as GTK's menu icons

struct NamedKeyval {
  NamedKey key;
  guint keyval;
};

// Indexed by the NamedKey value. The static_asserts check that the rows follow the enum's order
// and that numpad_equal, the last row, is index 37.
constexpr std::array<NamedKeyval, 38> kNamedKeyvals{{
    {NamedKey::backquote, GDK_KEY_grave},
    {NamedKey::backslash, GDK_KEY_backslash},
    {NamedKey::bracket_left, GDK_KEY_bracketleft},
    {NamedKey::bracket_right, GDK_KEY_bracketright},
    {NamedKey::comma, GDK_KEY_comma},
    {NamedKey::equal, GDK_KEY_equal},
    {NamedKey::minus, GDK_KEY_minus},
    {NamedKey::period, GDK_KEY_period},
    {NamedKey::quote, GDK_KEY_apostrophe},
    {NamedKey::semicolon, GDK_KEY_semicolon},
    {NamedKey::slash, GDK_KEY_slash},
    {NamedKey::backspace, GDK_KEY_BackSpace},
    {NamedKey::caps_lock, GDK_KEY_Caps_Lock},
    {NamedKey::delete_key, GDK_KEY_Delete},
    {NamedKey::end, GDK_KEY_End},
    {NamedKey::enter, GDK_KEY_Return},
    {NamedKey::escape, GDK_KEY_Escape},
    {NamedKey::home, GDK_KEY_Home},
    {NamedKey::insert, GDK_KEY_Insert},
    {NamedKey::page_down, GDK_KEY_Page_Down},
    {NamedKey::page_up, GDK_KEY_Page_Up},
    {NamedKey::print_screen, GDK_KEY_Print},
    {NamedKey::scroll_lock, GDK_KEY_Scroll_Lock},
    {NamedKey::num_lock, GDK_KEY_Num_Lock},
    {NamedKey::pause, GDK_KEY_Pause},
    {NamedKey::space, GDK_KEY_space},
    {NamedKey::tab, GDK_KEY_Tab},
    {NamedKey::arrow_down, GDK_KEY_Down},
    {NamedKey::arrow_left, GDK_KEY_Left},
    {NamedKey::arrow_right, GDK_KEY_Right},
    {NamedKey::arrow_up, GDK_KEY_Up},
    {NamedKey::numpad_add, GDK_KEY_KP_Add},
    {NamedKey::numpad_subtract, GDK_KEY_KP_Subtract},
    {NamedKey::numpad_multiply, GDK_KEY_KP_Multiply},
    {NamedKey::numpad_divide, GDK_KEY_KP_Divide},
    {NamedKey::numpad_decimal, GDK_KEY_KP_Decimal},
    {NamedKey::numpad_enter, GDK_KEY_KP_Enter},
    {NamedKey::numpad_equal, GDK_KEY_KP_Equal},
}};

static_assert(support::rows_in_enum_order(kNamedKeyvals,
                                          [](const NamedKeyval& row) { return row.key; }));
static_assert(static_cast<std::size_t>(NamedKey::numpad_equal) + 1 == kNamedKeyvals.size());

// Gives 0 for a key it cannot map, which gdk_accelerator reports as no accelerator.
guint keyval_of(const AcceleratorKey& key) {
  using Group = AcceleratorKey::Group;
  switch (key.group) {
    case Group::letter:
      // Letters give lowercase keyvals: 'C' gives GDK_KEY_a + 2, which is GDK_KEY_c.
      return GDK_KEY_a + (key.value - 'A');
    case Group::digit:
      return GDK_KEY_0 + (key.value - '0');
    case Group::function:
      // Function keys count from 1: a value of 5 gives GDK_KEY_F1 + 4, which is F5.
      return GDK_KEY_F1 + (key.value - 1);
    case Group::numpad_digit:
      return GDK_KEY_KP_0 + key.value;
    case Group::named:
      // An index past the table falls through and gives 0.
      if (key.value < kNamedKeyvals.size()) return kNamedKeyvals[key.value].keyval;
      break;
  }
  return 0;
}

GtkLabel* label_of(GtkWidget* item) {
  return GTK_LABEL(g_object_get_data(G_OBJECT(item), kLabelKey));
}

// Items built without an accel group never get accelerators. Otherwise the old accelerator is
// removed and the new one added only when the keyval or modifiers differ. An absent or invalid
// accelerator sets the key to 0, which removes the old one.
void apply_accelerator(GtkWidget* item, const std::optional<Accelerator>& accelerator) {
  auto* group = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(item), kAccelGroupKey));
  if (!group) return;
  const guint old_key = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kAccelKeyKey));
  const guint old_mods = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kAccelModsKey));
  guint key = 0;
  GdkModifierType mods{};
  if (!accelerator || !gdk_accelerator(*accelerator, key, mods)) key = 0;
  if (key == old_key && static_cast<guint>(mods) == old_mods) return;
  if (old_key)
    gtk_widget_remove_accelerator(item, group, old_key, static_cast<GdkModifierType>(old_mods));
  if (key) gtk_widget_add_accelerator(item, "activate", group, key, mods, GTK_ACCEL_VISIBLE);
  g_object_set_data(G_OBJECT(item), kAccelKeyKey, GUINT_TO_POINTER(key));
  // With no key, the modifiers are stored as 0, so "none" is always stored as (0, 0).
  g_object_set_data(G_OBJECT(item), kAccelModsKey, GUINT_TO_POINTER(key ? mods : 0));
}

// The image stays hidden when there is no icon or when the RGBA data gives no pixbuf.
void apply_icon(GtkWidget* item, const std::shared_ptr<const MenuImage>& icon) {
  auto* image = GTK_IMAGE(g_object_get_data(G_OBJECT(item), kImageKey));
  if (!image) return;
  GObjectPtr<GdkPixbuf> pixbuf;
  if (icon) pixbuf = pixbuf_from_rgba(icon->rgba, icon->width, icon->height);
  if (!pixbuf) {
    gtk_image_clear(image);
    gtk_widget_hide(GTK_WIDGET(image));
    return;
  }
  const int width = gdk_pixbuf_get_width(pixbuf.get());
  const int height = gdk_pixbuf_get_height(pixbuf.get());
  // A 32x24 icon has a scale of 0.5 and becomes 16x12. std::max(1, …) keeps a thin side from
  // reaching 0: a 64x2 icon becomes 16x1.
  if (width > kIconSize || height > kIconSize) {
    // Scaled down into the menu's icon square, keeping its proportions.
    const double scale = static_cast<double>(kIconSize) / std::max(width, height);
    // gdk_pixbuf_scale_simple returns a new reference, so it is adopted. The assignment drops the
    // unscaled pixbuf.
    pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(
        pixbuf.get(), std::max(1, static_cast<int>(width * scale)),
        std::max(1, static_cast<int>(height * scale)), GDK_INTERP_BILINEAR));
  }
  gtk_image_set_from_pixbuf(image, pixbuf.get());
  gtk_widget_show(GTK_WIDGET(image));
}

}  // namespace

// Writes both outputs even when it returns false. It returns false when the key is unknown or GTK
// rejects the combination.
bool gdk_accelerator(const Accelerator& accelerator, guint& key, GdkModifierType& modifiers) {
  key = keyval_of(accelerator.key);
  unsigned mods = 0;
  if (accelerator.modifiers & Accelerator::alt) mods |= GDK_MOD1_MASK;
  if (accelerator.modifiers & Accelerator::ctrl) mods |= GDK_CONTROL_MASK;
  if (accelerator.modifiers & Accelerator::shift) mods |= GDK_SHIFT_MASK;
  if (accelerator.modifiers & Accelerator::super) mods |= GDK_SUPER_MASK;
  modifiers = static_cast<GdkModifierType>(mods);
  return key != 0 && gtk_accelerator_valid(key, modifiers);
}

// Separators get no label, image or accel-group data, so apply_entry on them changes only
// sensitivity. The image is not shown here; apply_icon shows it once an icon converts.
GtkWidget* new_item_widget(const MenuEntry& entry, GtkAccelGroup* accel_group) {
  if (entry.kind == MenuEntry::Kind::separator) {
    GtkWidget* separator = gtk_separator_menu_item_new();
    gtk_widget_show(separator);
    return separator;
  }
  GtkWidget* item =
      entry.kind == MenuEntry::Kind::check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* image = gtk_image_new();
  GtkWidget* label = gtk_accel_label_new("");
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_label_set_use_underline(GTK_LABEL(label), TRUE);
  // The accel label shows the accelerators of the item itself, which apply_accelerator adds.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  gtk_widget_show(label);
  gtk_widget_show(box);
  g_object_set_data(G_OBJECT(item), kLabelKey, label);
  g_object_set_data(G_OBJECT(item), kImageKey, image);
  // A null group is stored as it is and disables accelerators for this item.
  g_object_set_data(G_OBJECT(item), kAccelGroupKey, accel_group);
  // Passes no quiet handler, since none is connected to a new item yet.
  apply_entry(item, entry, nullptr, nullptr);
  gtk_widget_show(item);
  return item;
}

// The `quiet` handler, with `quiet_data`, is blocked while the check mark is set. Blocking by func
// matches only handlers connected with that same function and data.
void apply_entry(GtkWidget* item, const MenuEntry& entry, GCallback quiet, gpointer quiet_data) {
  if (GtkLabel* label = label_of(item)) {
    const std::string text = with_mnemonic_marker(entry.text, '_');
    gtk_label_set_text_with_mnemonic(label, text.c_str());
  }
  gtk_widget_set_sensitive(item, entry.enabled);
  if (GTK_IS_CHECK_MENU_ITEM(item)) {
    // GTK activates a check item whose mark changes: that is no choice of the user's.
    if (quiet) g_signal_handlers_block_by_func(item, reinterpret_cast<gpointer>(quiet), quiet_data);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
    if (quiet)
      g_signal_handlers_unblock_by_func(item, reinterpret_cast<gpointer>(quiet), quiet_data);
  }
  apply_accelerator(item, entry.accelerator);
  apply_icon(item, entry.icon);
}

}  // namespace orvel::platform::gtk
