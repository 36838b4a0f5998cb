/*
 * Registers the page's menu commands on top of the shared Menus service. Synchronous commands read
 * their arguments, check the kind against kKindRules, find the object in the caller's resource
 * table and change it, then tell Menus through changed or items_changed. popup and the two
 * set_as_..._menu commands read their arguments on the worker and do their menu work on the main
 * thread through finish_call. New objects come from an ItemBuilder, whose commit follows every
 * check, so a refused call registers no handler channel.
 */
#include "sets/menu/menu_set.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "channels/channel_argument.h"
#include "context/app_context.h"
#include "ipc/document_closers.h"
#include "ipc/documents.h"
#include "ipc/main_thread.h"
#include "menu_model/accelerator.h"
#include "menu_model/menus.h"
#include "sets/menu/default_menu.h"
#include "sets/menu/item_builder.h"
#include "sets/menu/records.h"

namespace orvel::sets::menu {
namespace {

using Answer = std::optional<ipc::CommandAnswer>;
using menu_model::kind_name;
using menu_model::Menus;
using menu_model::resource_kind;

// One bit per kind, so any set of kinds fits in one unsigned mask.
constexpr unsigned bit(ItemKind kind) {
  return 1u << static_cast<unsigned>(kind);
}
constexpr unsigned kContainers = bit(ItemKind::menu) | bit(ItemKind::submenu);
constexpr unsigned kAnyItem = bit(ItemKind::menu_item) | bit(ItemKind::predefined) |
                              bit(ItemKind::submenu) | bit(ItemKind::check) | bit(ItemKind::icon);

// Which kinds the commands with a "kind" argument act on.
struct KindRule {
  std::string_view command;
  unsigned accepted;
};

// One rule per command that reads a "kind"; a command missing from this table accepts every kind
// in check_kind.
constexpr std::array<KindRule, 14> kKindRules{{
    {"append", kContainers},
    {"prepend", kContainers},
    {"insert", kContainers},
    {"remove", kContainers},
    {"remove_at", kContainers},
    {"items", kContainers},
    {"get", kContainers},
    {"popup", kContainers},
    {"text", kAnyItem},
    {"set_text", kAnyItem},
    {"is_enabled", kAnyItem & ~bit(ItemKind::predefined)},
    {"set_enabled", kAnyItem & ~bit(ItemKind::predefined)},
    {"set_accelerator", bit(ItemKind::menu_item) | bit(ItemKind::check) | bit(ItemKind::icon)},
    {"set_icon", bit(ItemKind::submenu) | bit(ItemKind::icon)},
}};

// Refuses a kind the command does not act on, before anything is looked up.
void check_kind(std::string_view command, ItemKind kind) {
  // Example: set_accelerator with a predefined kind finds its rule, misses the predefined bit and
  // fails with the named message. remove with a check kind fails with the plain "unexpected menu
  // item kind", because its mask is exactly kContainers.
  const auto rule = std::find_if(kKindRules.begin(), kKindRules.end(),
                                 [&](const KindRule& r) { return r.command == command; });
  if (rule == kKindRules.end() || (rule->accepted & bit(kind)) != 0) return;
  if (rule->accepted == kContainers) throw ipc::CommandFailure("unexpected menu item kind");
  throw ipc::CommandFailure("`" + std::string(command) + "` does not act on an item of kind `" +
                            std::string(kind_name(kind)) + "`");
}

Menus& menus_of(const ipc::CommandContext& call) {
  return call.services().get<Menus>();
}

ipc::ResourceTable& table_of(ipc::Caller& caller) {
  if (!caller.resources) throw ipc::CommandFailure("the calling web view has no resource table");
  return *caller.resources;
}

std::shared_ptr<Node> lookup(ipc::ResourceTable& table, std::uint32_t rid, ItemKind kind) {
  // The lookup asks for the table kind that matches `kind`, so an id held under another kind fails
  // with the table's message.
  auto node = table.get<Node>(rid, resource_kind(kind));
  if (!node) throw ipc::CommandFailure(node.error().message);
  return std::move(node).value();
}

// The rid and kind every command on one object reads first, the kind checked, the object found.
std::shared_ptr<Node> object_of(ipc::CommandContext& call, std::uint32_t rid, ItemKind kind) {
  check_kind(call.command(), kind);
  return lookup(table_of(call.caller()), rid, kind);
}

// An answer that hands an object to the page enters it anew in the caller's table.
nlohmann::json triple(ipc::ResourceTable& table, const std::shared_ptr<Node>& node) {
  // Each answer adds a new entry, so handing out the same node twice gives two different ids.
  const std::uint32_t rid = table.add(node, resource_kind(node->kind()));
  return nlohmann::json::array({rid, node->id(), kind_name(node->kind())});
}

nlohmann::json pair(ipc::ResourceTable& table, const std::shared_ptr<Node>& node) {
  // An absent node answers JSON null instead of adding an entry.
  if (!node) return nullptr;
  const std::uint32_t rid = table.add(node, resource_kind(node->kind()));
  return nlohmann::json::array({rid, node->id()});
}

ItemBuilder builder_for(ipc::CommandContext& call) {
  // The channels and the calling document come from the call, so handler channels open toward the
  // page that sent it.
  return ItemBuilder(menus_of(call), table_of(call.caller()),
                     channels::channel_services(call.services()), call.calling_document());
}

// new

std::shared_ptr<Node> build_new(ItemBuilder& builder, ItemKind kind, const NewOptions& options) {
  // A static empty list is used when options carry no items, so each branch reads one list either
  // way.
  static const std::vector<ItemRecord> kNoRecords;
  const auto& records = options.items ? *options.items : kNoRecords;
  // Menu, predefined and submenu kinds are built inside the switch; the three plain kinds break
  // out and share the code after it.
  switch (kind) {
    case ItemKind::menu: {
      auto node = builder.make(kind, options.id);
      node->items = builder.items(records);
      return node;
    }
    // A predefined item takes no id; of the options it reads only `item` and `text`.
    case ItemKind::predefined: {
      if (!options.item)
        throw ipc::CommandFailure("a new item of kind `Predefined` needs `options.item`");
      auto node = builder.make(kind, std::nullopt);
      builder.set_predefined(*node, *options.item, options.text);
      return node;
    }
    case ItemKind::submenu: {
      auto node = builder.make(kind, options.id);
      node->text = options.text.value_or("");
      node->enabled = options.enabled.value_or(true);
      if (options.icon) node->icon = builder.icon(*options.icon);
      node->items = builder.items(records);
      return node;
    }
    case ItemKind::menu_item:
    case ItemKind::check:
    case ItemKind::icon:
      break;
  }
  auto node = builder.make(kind, options.id);
  node->text = options.text.value_or("");
  node->enabled = options.enabled.value_or(true);
  builder.set_accelerator(*node, options.accelerator);
  // Only a check item takes `checked`, which defaults to false.
  if (kind == ItemKind::check) node->checked = options.checked.value_or(false);
  // Without an icon an icon item shows the system's "User" icon, which is no picture here.
  if (kind == ItemKind::icon && options.icon) node->icon = builder.icon(*options.icon);
  return node;
}

Answer new_object(ipc::CommandContext& call) {
  const auto kind = call.args().required<KindArgument>("kind").kind;
  const auto options = call.args().optional<NewOptions>("options").value_or(NewOptions{});
  ItemBuilder builder = builder_for(call);
  // expect runs before anything is built, so if a later step throws, the builder's destructor ends
  // every handler channel in the records.
  if (options.items) builder.expect(*options.items);
  channels::Channel handler = channels::read_channel_argument(call, "handler");
  auto node = build_new(builder, kind, options);
  // commit comes after the build, which can still throw; the object's own handler is then set
  // under the new node's id.
  builder.commit();
  menus_of(call).handlers().set(node->id(), std::move(handler));
  return ipc::answer_json(pair(table_of(call.caller()), node));
}

Answer create_default(ipc::CommandContext& call) {
  const auto& context = call.services().get<const context::AppContext>();
  // Each call builds a new default menu tree; nothing is shared between calls.
  auto menu = default_menu(menus_of(call), context);
  return ipc::answer_json(pair(table_of(call.caller()), menu));
}

// Containers.

enum class Placement { end, front, at };

Answer add_items(ipc::CommandContext& call, Placement placement) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  const auto records = call.args().required<std::vector<ItemRecord>>("items");
  ItemBuilder builder = builder_for(call);
  builder.expect(records);
  // position stays 0 for end and front, where it is not used.
  std::uint64_t position = 0;
  if (placement == Placement::at) position = call.args().required<ItemPosition>("position").value;

  // The kind is checked and the container found before any item is built, so a wrong kind, a bad
  // rid or a bad position fails with nothing made.
  auto container = object_of(call, rid, kind);
  // A position equal to the item count is allowed and appends. Example: with 3 items, position 3
  // inserts at the end and 4 fails.
  if (placement == Placement::at && position > container->items.size()) {
    throw ipc::CommandFailure("the position " + std::to_string(position) +
                              " is beyond the end of the menu, which has " +
                              std::to_string(container->items.size()) + " items");
  }
  const auto items = builder.items(records);
  for (const auto& item : items) {
    // contains refuses an item that is the container or holds it, which would put a menu inside
    // itself.
    if (item->contains(*container))
      throw menu_error("a `Submenu` cannot be an item of itself or of a submenu inside it");
  }
  // commit comes only after every check has passed, so a refused call registers no handler
  // channel.
  builder.commit();

  auto& list = container->items;
  switch (placement) {
    case Placement::end:
      list.insert(list.end(), items.begin(), items.end());
      break;
    case Placement::front:  // each at the front in turn: the list ends up reversed
      // Example: the list [X] prepended with [A, B] becomes [B, A, X], as if A and then B were
      // each put in front.
      list.insert(list.begin(), items.rbegin(), items.rend());
      break;
    case Placement::at:
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), items.begin(), items.end());
      break;
  }
  menus_of(call).items_changed(*container);
  return ipc::answer_json(nullptr);
}

Answer remove(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  const auto reference = call.args().required<ItemReference>("item");
  check_kind(call.command(), kind);
  if (reference.kind == ItemKind::menu)
    throw ipc::CommandFailure("a `Menu` is never an item of another menu");
  ipc::ResourceTable& table = table_of(call.caller());
  auto container = lookup(table, rid, kind);
  const auto item = lookup(table, reference.rid, reference.kind);
  auto& list = container->items;
  // Nodes are compared by pointer, so only the first entry that is this very node is removed;
  // another node with the same id is not.
  const auto found = std::find(list.begin(), list.end(), item);
  if (found == list.end())
    throw menu_error("This menu item is not a child of this `Menu` or `Submenu`");
  list.erase(found);  // its own table entry stays
  menus_of(call).items_changed(*container);
  return ipc::answer_json(nullptr);
}

Answer remove_at(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  const auto position = call.args().required<ItemPosition>("position").value;
  auto container = object_of(call, rid, kind);
  auto& list = container->items;
  // A position past the end is no failure: the answer is null and the list is left unchanged.
  if (position >= list.size()) return ipc::answer_json(nullptr);
  const auto at = list.begin() + static_cast<std::ptrdiff_t>(position);
  const std::shared_ptr<Node> removed = *at;
  list.erase(at);
  menus_of(call).items_changed(*container);
  // The removed node is handed back with a fresh table entry, so the page can still reach it.
  return ipc::answer_json(triple(table_of(call.caller()), removed));
}

Answer items(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  auto container = object_of(call, rid, kind);
  nlohmann::json out = nlohmann::json::array();
  // Every call gives each item a new rid in the caller's table.
  for (const auto& item : container->items) out.push_back(triple(table_of(call.caller()), item));
  return ipc::answer_json(out);
}

Answer get(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  const auto id = call.args().required<std::string>("id");
  auto container = object_of(call, rid, kind);
  for (const auto& item : container->items) {  // direct items only
    // The first direct item with a matching id is answered; when none matches, the answer is null.
    if (item->id() == id) return ipc::answer_json(triple(table_of(call.caller()), item));
  }
  return ipc::answer_json(nullptr);
}

// The asynchronous commands: arguments are read on a worker, the menu work is done on the main
// thread, which answers. No worker waits for the main thread.
ipc::MainThread& main_thread_of(const ipc::CommandContext& call) {
  return call.services().get<ipc::MainThread>();
}

// The window a command names, or the caller's; any text is a label.
std::string window_label(ipc::CommandContext& call) {
  // Any text names a window; a label with no window makes the main-thread steps answer null rather
  // than fail.
  const auto label = call.args().optional<std::string>("window");
  return label ? *label : call.caller().window_label;
}

constexpr std::string_view kPopupDocumentEnded =
    "the document that asked for the menu has ended; the menu was not shown";

Answer popup(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  const std::string label = window_label(call);
  const auto at = call.args().optional<PositionArgument>("at");
  Menus& menus = menus_of(call);
  auto* closers = call.services().find<ipc::DocumentClosers>();
  const auto* documents = call.services().find<const ipc::Documents>();
  // The lambda holds copies of the arguments, the calling document and the caller, and refers to
  // Menus through the service reference.
  return main_thread_of(call).finish_call(
      call,
      [&menus, closers, documents, document = call.calling_document(), caller = call.caller_ptr(),
       rid, kind, label, at]() -> ipc::CommandAnswer {
        // Ended while the call came here from its worker: the menu would open over the next page.
        if (documents && !documents->is_current(document))
          return ipc::answer_failure(std::string(kPopupDocumentEnded));
        // A label with no window shows nothing and answers null, before the kind or the rid is
        // looked at.
        platform::NativeWindow* window = menus.window(label);
        if (!window) return ipc::answer_json(nullptr);  // nothing is shown
        // The kind is checked here on the main thread, so a wrong kind for popup fails only when a
        // window was found.
        check_kind("popup", kind);
        const auto menu = lookup(table_of(*caller), rid, kind);
        std::optional<support::PixelPoint> position;
        if (at) position = at->position;
        // The pop-up closes when the calling document ends, unless it closed before.
        auto tracked = std::make_shared<ipc::DocumentClosers::Tracked>();
        auto shown =
            menus.popup(*window, *menu, position, [tracked]() noexcept { tracked->closed(); });
        // A popup that fails fails the call with the "menu error: " prefix.
        if (!shown) throw menu_error(shown.error().message);
        tracked->opened(closers, document, std::move(shown).value());
        return ipc::answer_json(nullptr);
      });
}

Answer set_as_app_menu(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  Menus& menus = menus_of(call);
  return main_thread_of(call).finish_call(
      call, [&menus, caller = call.caller_ptr(), rid]() -> ipc::CommandAnswer {
        ipc::ResourceTable& table = table_of(*caller);
        // The answer is the menu that was the application menu before, with a fresh rid, or null
        // when pair is given none.
        auto previous = menus.set_app_menu(lookup(table, rid, ItemKind::menu));
        if (!previous) throw menu_error(previous.error().message);
        return ipc::answer_json(pair(table, previous.value()));
      });
}

Answer set_as_window_menu(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const std::string label = window_label(call);
  Menus& menus = menus_of(call);
  return main_thread_of(call).finish_call(
      call, [&menus, caller = call.caller_ptr(), rid, label]() -> ipc::CommandAnswer {
        platform::NativeWindow* window = menus.window(label);
        if (!window) return ipc::answer_json(nullptr);  // nothing happens
        ipc::ResourceTable& table = table_of(*caller);
        // Works like set_as_app_menu but for one window: the answer is that window's previous
        // menu.
        auto previous = menus.set_window_menu(*window, lookup(table, rid, ItemKind::menu));
        if (!previous) throw menu_error(previous.error().message);
        return ipc::answer_json(pair(table, previous.value()));
      });
}

// Reading and changing one object.

Answer text(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  return ipc::answer_json(object_of(call, rid, kind)->text);
}

Answer set_text(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  auto value = call.args().required<std::string>("text");
  auto node = object_of(call, rid, kind);
  node->text = std::move(value);
  // Each setter tells Menus through changed only after the field is set; set_enabled,
  // set_accelerator, set_checked and set_icon do the same.
  menus_of(call).changed(*node);
  return ipc::answer_json(nullptr);
}

Answer is_enabled(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  return ipc::answer_json(object_of(call, rid, kind)->enabled);
}

Answer set_enabled(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  const auto enabled = call.args().required<bool>("enabled");
  auto node = object_of(call, rid, kind);
  node->enabled = enabled;
  menus_of(call).changed(*node);
  return ipc::answer_json(nullptr);
}

Answer set_accelerator(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  const auto accelerator = call.args().optional<std::string>("accelerator");
  auto node = object_of(call, rid, kind);
  // A text that does not read as an accelerator leaves the item without one; no failure.
  node->accelerator = accelerator ? menu_model::parse_accelerator(*accelerator) : std::nullopt;
  menus_of(call).changed(*node);
  return ipc::answer_json(nullptr);
}

Answer is_checked(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  // is_checked and set_checked read no kind argument: the rid must name a check item.
  return ipc::answer_json(lookup(table_of(call.caller()), rid, ItemKind::check)->checked);
}

Answer set_checked(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto checked = call.args().required<bool>("checked");
  auto node = lookup(table_of(call.caller()), rid, ItemKind::check);
  node->checked = checked;
  menus_of(call).changed(*node);
  return ipc::answer_json(nullptr);
}

Answer set_icon(ipc::CommandContext& call) {
  const auto rid = call.args().required<std::uint32_t>("rid");
  const auto kind = call.args().required<KindArgument>("kind").kind;
  const auto icon = call.args().optional<MenuIcon>("icon");
  auto node = object_of(call, rid, kind);
  // A system icon name returns before the node is touched, so any earlier icon stays and no change
  // is announced.
  if (icon && std::holds_alternative<std::string>(icon->value))
    return ipc::answer_json(nullptr);  // a system icon name: nothing to show on this platform
  // No icon clears the picture. A temporary builder resolves an image icon; nothing was expected
  // of it, so its destructor has no channel to end.
  node->icon = icon ? builder_for(call).icon(*icon) : nullptr;
  menus_of(call).changed(*node);
  return ipc::answer_json(nullptr);
}

// Commands of another platform's application menu: read, then nothing happens.
Answer nothing_here(ipc::CommandContext& call) {
  (void)call.args().required<std::uint32_t>("rid");
  // The rid is still required, so a call without one fails; otherwise the answer is always null.
  return ipc::answer_json(nullptr);
}

}  // namespace

ipc::ServiceSet menu_set() {
  ipc::ServiceSet set{.name = "menu", .commands = {}};
  // sync and async fill the command map with the handler and its execution mode; a repeated name
  // would replace the earlier entry.
  const auto sync = [&set](const char* name, ipc::CommandHandler handler) {
    set.commands[name] = {ipc::Execution::sync, std::move(handler)};
  };
  const auto async = [&set](const char* name, ipc::CommandHandler handler) {
    set.commands[name] = {ipc::Execution::async, std::move(handler)};
  };
  sync("new", &new_object);
  sync("create_default", &create_default);
  sync("append", [](ipc::CommandContext& call) { return add_items(call, Placement::end); });
  sync("prepend", [](ipc::CommandContext& call) { return add_items(call, Placement::front); });
  sync("insert", [](ipc::CommandContext& call) { return add_items(call, Placement::at); });
  sync("remove", &remove);
  sync("remove_at", &remove_at);
  sync("items", &items);
  sync("get", &get);
  // Only popup and the two set_as_..._menu commands are asynchronous; their menu work runs on the
  // main thread.
  async("popup", &popup);
  async("set_as_app_menu", &set_as_app_menu);
  async("set_as_window_menu", &set_as_window_menu);
  // The two nsapp commands only read the rid and answer null.
  sync("set_as_windows_menu_for_nsapp", &nothing_here);
  sync("set_as_help_menu_for_nsapp", &nothing_here);
  sync("text", &text);
  sync("set_text", &set_text);
  sync("is_enabled", &is_enabled);
  sync("set_enabled", &set_enabled);
  sync("set_accelerator", &set_accelerator);
  sync("is_checked", &is_checked);
  sync("set_checked", &set_checked);
  sync("set_icon", &set_icon);
  return set;
}

}  // namespace orvel::sets::menu
