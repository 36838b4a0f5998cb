/*
 * Tests the menu command set end to end through the MenuCall fixture. `make` and `rid` create menu
 * objects with the `new` command. `call` sends a command and returns its answer as text, either
 * JSON or "failure " followed by a message, and `value` returns the parsed answer. Results are
 * checked in the model through `node` and `ids`, and in the recording toolkit, script sink, window
 * table and main loop that one test shares. `toolkit.pick` stands for a user choosing an item by
 * its key on a window, which drives handler deliveries and built-in window actions.
 */
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sets/image/image_set.h"
#include "sets/menu/menu_call.h"

namespace orvel::sets::menu {
namespace {

using orvel::menu_model::ItemKind;
using platform::WindowAction;

// The six kinds in the order the `new` refusal lists them; several tests loop over all of them to
// learn which commands each kind takes.
const std::vector<std::string> kKinds = {"Menu",    "MenuItem", "Predefined",
                                         "Submenu", "Check",    "Icon"};

// The kind the page names `name`.
ItemKind kind_of(const std::string& name) {
  // The ItemKind is taken as the name's index in kind_names(), e.g. a name at index 2 becomes
  // static_cast<ItemKind>(2); callers pass only names from kKinds.
  const auto names = menu_model::kind_names();
  const auto found = std::find(names.begin(), names.end(), name);
  return static_cast<ItemKind>(found - names.begin());
}

// Options that make an object of each kind.
json options_for(const std::string& kind) {
  // `new` refuses a Predefined without `options.item`, so that kind gets a built-in item; every
  // other kind is made with a text equal to its kind name.
  if (kind == "Predefined") return {{"item", "Copy"}};
  return {{"text", kind}};
}

// Every command of the set answers, and none touches the toolkit or looks a window up anywhere
// but on the main thread: the ones that run on a worker leave that work to the main loop.
TEST_F(MenuCall, EveryCommandAnswersAndReachesTheToolkitOnlyFromTheMainThread) {
  // One object for each target the payloads below need: a menu holding item `a`, a loose item that
  // `insert` adds, and one object for each single-item command.
  const auto menu = rid("Menu", {{"items", {{{"id", "a"}, {"text", "A"}}}}});
  const auto loose = make("MenuItem", {{"id", "loose"}});
  const auto item = rid("MenuItem");
  const auto check = rid("Check");
  const auto icon = rid("Icon");
  // A 1x1 image: one pixel needs exactly 4 RGBA bytes.
  const json image = {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}};
  // One payload per command, keyed by name. The `remove` payload succeeds only while `loose` is a
  // child of the menu, and only `insert` makes it one.
  const std::map<std::string, json> calls = {
      {"new", {{"kind", "MenuItem"}, {"handler", "__CHANNEL__:1"}}},
      {"create_default", json::object()},
      {"append", {{"rid", menu}, {"kind", "Menu"}, {"items", {{{"text", "B"}}}}}},
      {"prepend", {{"rid", menu}, {"kind", "Menu"}, {"items", {{{"text", "C"}}}}}},
      {"insert",
       {{"rid", menu}, {"kind", "Menu"}, {"items", {{loose[0], "MenuItem"}}}, {"position", 1}}},
      {"remove", {{"rid", menu}, {"kind", "Menu"}, {"item", {loose[0], "MenuItem"}}}},
      {"remove_at", {{"rid", menu}, {"kind", "Menu"}, {"position", 0}}},
      {"items", {{"rid", menu}, {"kind", "Menu"}}},
      {"get", {{"rid", menu}, {"kind", "Menu"}, {"id", "a"}}},
      {"popup", {{"rid", menu}, {"kind", "Menu"}}},
      {"set_as_app_menu", {{"rid", menu}}},
      {"set_as_window_menu", {{"rid", menu}}},
      {"set_as_windows_menu_for_nsapp", {{"rid", menu}}},
      {"set_as_help_menu_for_nsapp", {{"rid", menu}}},
      {"text", {{"rid", item}, {"kind", "MenuItem"}}},
      {"set_text", {{"rid", item}, {"kind", "MenuItem"}, {"text", "T"}}},
      {"is_enabled", {{"rid", item}, {"kind", "MenuItem"}}},
      {"set_enabled", {{"rid", item}, {"kind", "MenuItem"}, {"enabled", false}}},
      {"set_accelerator", {{"rid", item}, {"kind", "MenuItem"}, {"accelerator", "Ctrl+K"}}},
      {"is_checked", {{"rid", check}}},
      {"set_checked", {{"rid", check}, {"checked", true}}},
      {"set_icon", {{"rid", icon}, {"kind", "Icon"}, {"icon", image}}},
  };
  // Each registered command must have a payload here; a missing one is reported and skipped so
  // that the rest still run.
  for (const auto& [name, command] : set.commands) {
    const auto payload = calls.find(name);
    if (payload == calls.end()) {
      ADD_FAILURE() << "the command " << name << " is not called here";
      continue;
    }
    const std::string answer = call(name, payload->second);
    EXPECT_FALSE(answer.starts_with("failure") || answer == "no answer") << name << ": " << answer;
  }
  // The reverse check: every payload names a registered command, so the map and the set must match
  // exactly.
  for (const auto& [name, payload] : calls) EXPECT_TRUE(set.commands.contains(name)) << name;
  // The toolkit records any call made off the main thread, and the window table counts lookups
  // made there; both must stay empty, including for commands that run on a worker.
  EXPECT_EQ(toolkit.off_main_thread(), std::vector<std::string>{});
  EXPECT_EQ(windows.looked_up_off_main_thread, 0);
  // The commands that run on a worker did reach the toolkit.
  EXPECT_EQ(toolkit.popups.size(), 1u);
  EXPECT_TRUE(toolkit.bars.contains("main"));
}

TEST_F(MenuCall, NewMakesEachKindUnderItsOwnIdOrOneTheSystemChooses) {
  // `make` answers [resource id, item id]. With null options the system picks the id, and the item
  // takes the defaults checked below: empty text, enabled, no accelerator.
  const json item = make("MenuItem", json(nullptr));
  const json other = make("MenuItem");
  ASSERT_TRUE(item.is_array() && other.is_array());
  EXPECT_NE(item[1], other[1]);  // the system's ids are distinct
  auto made = node(item[0].get<std::uint32_t>(), ItemKind::menu_item);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->text, "");
  EXPECT_TRUE(made->enabled);
  EXPECT_FALSE(made->accelerator);

  // A given `id` comes back unchanged as the second element, and `checked` from the options is
  // kept.
  EXPECT_EQ(make("Check", {{"id", "c"}, {"text", "C"}, {"checked", true}})[1], "c");
  EXPECT_EQ(call("is_checked", {{"rid", rid("Check", {{"checked", true}})}}), "true");
  EXPECT_FALSE(node(rid("Icon"), ItemKind::icon)->icon);  // the system's "User" icon: nothing
  const auto copy = rid("Predefined", {{"item", "Copy"}});
  // A Predefined without `text` takes its built-in label, `&` included; an explicit `text`
  // replaces it, as the next check shows.
  EXPECT_EQ(call("text", {{"rid", copy}, {"kind", "Predefined"}}), "\"&Copy\"");
  EXPECT_EQ(call("text", {{"rid", rid("Predefined", {{"item", "Copy"}, {"text", "Dup"}})},
                          {"kind", "Predefined"}}),
            "\"Dup\"");

  // The size of the caller's resource table before the refusals, so any partial creation would
  // show as a difference afterwards.
  const std::size_t entries = caller->resources->size();
  // Each refusal comes from a different stage: the kind's own needs, a missing handler, a
  // malformed channel, an unknown kind, and an item record that fits no record form because its
  // text is a number.
  const std::pair<json, std::string> refused[] = {
      {{{"kind", "Predefined"}, {"handler", "__CHANNEL__:1"}},
       "failure a new item of kind `Predefined` needs `options.item`"},
      {{{"kind", "MenuItem"}},
       "failure invalid args `handler` for command `new`: command new missing required key "
       "handler"},
      {{{"kind", "MenuItem"}, {"handler", "__CHANNEL__:x"}},
       "failure invalid channel value `__CHANNEL__:x`, expected a string in the "
       "`__CHANNEL__:ID` format"},
      {{{"kind", "Menus"}, {"handler", "__CHANNEL__:1"}},
       "failure invalid args `kind` for command `new`: unknown variant `Menus`, expected one of "
       "`Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`"},
      {{{"kind", "Menu"}, {"options", {{"items", {{{"text", 1}}}}}}, {"handler", "__CHANNEL__:1"}},
       "failure invalid args `options` for command `new`: data did not match any variant of "
       "untagged enum MenuItemRecord"},
  };
  for (const auto& [payload, answer] : refused) EXPECT_EQ(call("new", payload), answer);
  EXPECT_EQ(caller->resources->size(), entries);  // nothing was added
  // The handler read before the refusal has ended.
  EXPECT_EQ(scripts.scripts().back(), end_notice(1));
}

// Two objects may share an item id. The handler belongs to the id, so registering a second handler
// for `x` ends channel 7 and sends later picks to channel 8.
TEST_F(MenuCall, ReplacingAHandlerChannelEndsTheOldOneAndTheNewOneHearsTheItem) {
  // The third argument is the handler channel whose end notice and deliveries are checked below.
  const auto first = make("MenuItem", {{"id", "x"}}, 7);
  EXPECT_TRUE(scripts.scripts().empty());
  const auto second = make("Check", {{"id", "x"}}, 8);  // same id, another object
  EXPECT_EQ(scripts.scripts(), std::vector<std::string>{end_notice(7)});

  // Picking the first object, not the second, still reaches channel 8, so delivery goes by the
  // item id.
  toolkit.pick("main", node(first[0].get<std::uint32_t>(), ItemKind::menu_item)->key());
  EXPECT_EQ(scripts.scripts().back(), delivery(8, "x"));
}

TEST_F(MenuCall, AppendPrependAndInsertPlaceTheItemsAsTheySay) {
  // A menu starting with the single item `old`; each step below checks the whole list after the
  // change.
  const auto menu = rid("Menu", {{"items", {{{"id", "old"}, {"text", "Old"}}}}});
  const auto records = [](const char* a, const char* b) {
    return json{{{"id", a}, {"text", a}}, {{"id", b}, {"text", b}}};
  };
  // Sends one of the three adding commands; `position` is set only when given, which is only for
  // `insert`.
  const auto add = [&](const std::string& command, json items, std::optional<int> position = {}) {
    json payload = {{"rid", menu}, {"kind", "Menu"}, {"items", std::move(items)}};
    if (position) payload["position"] = *position;
    return call(command, payload);
  };
  using Ids = std::vector<std::string>;
  // Prepend puts the records at the front in reverse order, so A, B gives B, A, old. The answer
  // "null" means success with no value.
  EXPECT_EQ(add("prepend", records("A", "B")), "null");
  EXPECT_EQ(ids(menu), (Ids{"B", "A", "old"}));
  // Insert keeps the records' order: C, D at position 0 gives C, D, B, A, old.
  EXPECT_EQ(add("insert", records("C", "D"), 0), "null");
  EXPECT_EQ(ids(menu), (Ids{"C", "D", "B", "A", "old"}));
  EXPECT_EQ(add("append", records("E", "F")), "null");
  // After the append there are 7 items, so position 7 is the end and is accepted; a position equal
  // to the count appends.
  EXPECT_EQ(add("insert", records("G", "H"), 7), "null");  // at the end
  EXPECT_EQ(ids(menu), (Ids{"C", "D", "B", "A", "old", "E", "F", "G", "H"}));
  // With 9 items, position 10 is past the end and is refused, and the list stays at 9.
  EXPECT_EQ(add("insert", records("I", "J"), 10),
            "failure the position 10 is beyond the end of the menu, which has 9 items");
  EXPECT_EQ(ids(menu).size(), 9u);
  // Every change reached the toolkit with the whole list.
  ASSERT_FALSE(toolkit.updated_menus.empty());
  // The toolkit receives the full menu on each change, not only the added items, so its last copy
  // holds all 9 and ends with H.
  EXPECT_EQ(toolkit.updated_menus.back().items.size(), 9u);
  EXPECT_EQ(toolkit.updated_menus.back().items.back().text, "H");
}

TEST_F(MenuCall, RecordsMakeItemsOrNameObjectsOfTheTable) {
  const auto menu = rid("Menu");
  const auto existing = make("Check", {{"id", "existing"}, {"text", "E"}});
  const auto submenu = rid("Submenu", {{"id", "sub"}});
  // Four record forms: [rid, kind] names an existing object, text with a handler makes an item, a
  // record with `items` makes a nested menu, and {item: Separator} makes a separator.
  const json items = {
      {existing[0], "Check"},
      {{"id", "p"}, {"text", "&Plain"}, {"handler", "__CHANNEL__:40"}},
      {{"text", "Nested"}, {"id", "n"}, {"items", {{{"id", "deep"}, {"text", "Deep"}}}}},
      {{"item", "Separator"}},
  };
  EXPECT_EQ(call("append", {{"rid", menu}, {"kind", "Menu"}, {"items", items}}), "null");
  const auto made = ids(menu);
  // Only the first three ids are checked, because the separator's record names no id.
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(made.begin(), made.begin() + 3),
            (std::vector<std::string>{"existing", "p", "n"}));
  // items[1] is record `p` in the toolkit's copy, so its channel 40 must hear the pick with id
  // "p".
  toolkit.pick("main", toolkit.updated_menus.back().items[1].id);
  EXPECT_EQ(scripts.scripts().back(), delivery(40, "p"));

  // Refused: nothing is added, and the channels the call named end.
  const std::pair<json, std::string> refused[] = {
      {{{"rid", menu}, {"kind", "Menu"}, {"items", {{menu, "Menu"}}}},
       "failure a `Menu` cannot be an item of another menu: use a `Submenu`"},
      {{{"rid", menu},
        {"kind", "Menu"},
        {"items", {{{"text", "x"}, {"handler", "__CHANNEL__:41"}}, {menu, "Check"}}}},
       "failure The resource id " + std::to_string(menu) + " is invalid."},
      {{{"rid", submenu}, {"kind", "Submenu"}, {"items", {{submenu, "Submenu"}}}},
       "failure menu error: a `Submenu` cannot be an item of itself or of a submenu inside it"},
      {{{"rid", menu}, {"kind", "Menu"}, {"items", {{{"text", "x"}, {"icon", "Nope"}}}}},
       "failure expected RGBA image data, found a file path"},
      {{{"rid", menu}, {"kind", "Menu"}, {"items", {{{"handler", "bad"}, {"text", "x"}}}}},
       "failure invalid args `items` for command `append`: data did not match any variant of "
       "untagged enum MenuItemRecord"},
  };
  // Every case fails as a whole. In the second case the text record comes first, yet it is not
  // kept and its channel 41 ends. A [rid, kind] pair is looked up as the kind it states, so the
  // menu's rid taken as a Check is an invalid id.
  for (const auto& [payload, answer] : refused) EXPECT_EQ(call("append", payload), answer);
  // Position 9 against 4 items is refused after the record, and with it channel 42, was read.
  EXPECT_EQ(call("insert", {{"rid", menu},
                            {"kind", "Menu"},
                            {"items", {{{"text", "x"}, {"handler", "__CHANNEL__:42"}}}},
                            {"position", 9}}),
            "failure the position 9 is beyond the end of the menu, which has 4 items");
  // The menu still holds the 4 items from the one successful append.
  EXPECT_EQ(ids(menu).size(), 4u);
  // Items the kind does not use are read, and their channels end with the call.
  make("MenuItem", {{"items", {{{"text", "x"}, {"handler", "__CHANNEL__:43"}}}}});
  // The MenuItem made just above ignores its `items` option, yet the record inside it was read and
  // its channel 43 ended.
  const auto handed = scripts.scripts();
  for (const std::uint32_t ended : {41u, 42u, 43u})
    EXPECT_NE(std::find(handed.begin(), handed.end(), end_notice(ended)), handed.end()) << ended;
  // The channel of an item that was made does not end.
  EXPECT_EQ(std::find(handed.begin(), handed.end(), end_notice(40)), handed.end());

  // A submenu cannot go into a submenu inside it either.
  const auto outer = rid("Submenu", {{"id", "outer"}});
  // `outer` now holds `submenu`, so `submenu` is a descendant of `outer`.
  EXPECT_EQ(
      call("append", {{"rid", outer}, {"kind", "Submenu"}, {"items", {{submenu, "Submenu"}}}}),
      "null");
  // Putting `outer` into `submenu` would close a loop one level down, so the check looks below
  // direct items too.
  EXPECT_EQ(
      call("append", {{"rid", submenu}, {"kind", "Submenu"}, {"items", {{outer, "Submenu"}}}}),
      "failure menu error: a `Submenu` cannot be an item of itself or of a submenu inside it");
}

TEST_F(MenuCall, RemoveAndRemoveAt) {
  const auto menu =
      rid("Menu", {{"items", {{{"id", "a"}, {"text", "A"}}, {{"id", "b"}, {"text", "B"}}}}});
  // `stranger` exists but belongs to no menu.
  const auto stranger = make("MenuItem", {{"id", "s"}});
  EXPECT_EQ(call("remove", {{"rid", menu}, {"kind", "Menu"}, {"item", {stranger[0], "MenuItem"}}}),
            "failure menu error: This menu item is not a child of this `Menu` or `Submenu`");
  // A Menu named as the item gets its own refusal, distinct from the not-a-child one.
  EXPECT_EQ(call("remove", {{"rid", menu}, {"kind", "Menu"}, {"item", {menu, "Menu"}}}),
            "failure a `Menu` is never an item of another menu");

  // Position 2 with 2 items is past the end. Unlike insert, remove_at answers null here and
  // removes nothing.
  EXPECT_EQ(call("remove_at", {{"rid", menu}, {"kind", "Menu"}, {"position", 2}}), "null");
  EXPECT_EQ(ids(menu), (std::vector<std::string>{"a", "b"}));
  // remove_at answers with the removed item as [rid, id, kind].
  const json removed = value("remove_at", {{"rid", menu}, {"kind", "Menu"}, {"position", 1}});
  ASSERT_EQ(removed.size(), 3u);
  EXPECT_EQ(removed[1], "b");
  EXPECT_EQ(removed[2], "MenuItem");
  EXPECT_EQ(ids(menu), (std::vector<std::string>{"a"}));

  // `get` answers with the direct item whose id is `a`, and its rid is how `remove` names that
  // item.
  const json a = value("get", {{"rid", menu}, {"kind", "Menu"}, {"id", "a"}});
  EXPECT_EQ(call("remove", {{"rid", menu}, {"kind", "Menu"}, {"item", {a[0], "MenuItem"}}}),
            "null");
  EXPECT_TRUE(ids(menu).empty());
  // The removed item's own entry stays.
  EXPECT_EQ(call("text", {{"rid", a[0]}, {"kind", "MenuItem"}}), "\"A\"");
}

TEST_F(MenuCall, ItemsAndGetEnterTheItemsAnewAndLookOnlyAtDirectItems) {
  // A menu with one plain item and one nested menu that holds `inner`.
  const auto menu =
      rid("Menu",
          {{"items",
            {{{"id", "top"}, {"text", "Top"}},
             {{"id", "sub"}, {"text", "Sub"}, {"items", {{{"id", "inner"}, {"text", "In"}}}}}}}});
  // Each `items` call answers [rid, id, kind] triples and enters every item in the resource table
  // again, so a second call gives new rids for the same ids.
  const json first = value("items", {{"rid", menu}, {"kind", "Menu"}});
  const json second = value("items", {{"rid", menu}, {"kind", "Menu"}});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1][1], "sub");
  EXPECT_EQ(first[1][2], "Submenu");
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NE(first[i][0], second[i][0]);
    EXPECT_EQ(first[i][1], second[i][1]);
  }
  // `get` searches only direct items. `inner` sits one level down, so the menu answers null, while
  // the submenu finds it through its own rid.
  EXPECT_EQ(call("get", {{"rid", menu}, {"kind", "Menu"}, {"id", "inner"}}), "null");
  const json sub = value("get", {{"rid", menu}, {"kind", "Menu"}, {"id", "sub"}});
  EXPECT_EQ(sub[1], "sub");
  EXPECT_EQ(value("get", {{"rid", sub[0]}, {"kind", "Submenu"}, {"id", "inner"}})[1], "inner");
}

// Which kinds a command with a "kind" argument acts on is the set's own rule; what holds whatever
// the rule is: the commands on a menu's items take exactly the kinds that hold items, a getter
// takes what its setter takes, a command does what it says to every kind it takes, and it refuses
// any other kind before it looks the object up, changing nothing.
TEST_F(MenuCall, EachCommandActsOnTheKindsItTakesAndRefusesTheOthersUntouched) {
  const json image = {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}};
  // A command and the arguments it needs besides `rid` and `kind`.
  struct Rule {
    std::string command;
    json extra;
  };
  // Commands on a container's items. remove_at position 5 and get id x both succeed on a one-item
  // container: the past-the-end position removes nothing, and x is the item every object below
  // gets.
  const std::vector<Rule> on_items = {
      {"append", {{"items", {{{"id", "added"}, {"text", "+"}}}}}},
      {"prepend", {{"items", json::array()}}},
      {"insert", {{"items", json::array()}, {"position", 0}}},
      {"remove_at", {{"position", 5}}},
      {"items", json::object()},
      {"get", {{"id", "x"}}},
      {"popup", json::object()},
  };
  // Commands on a single item, each with the value its setter needs.
  const std::vector<Rule> on_one = {
      {"text", json::object()},
      {"set_text", {{"text", "changed"}}},
      {"is_enabled", json::object()},
      {"set_enabled", {{"enabled", false}}},
      {"set_accelerator", {{"accelerator", "Ctrl+K"}}},
      {"set_icon", {{"icon", image}}},
  };
  // The state a command may change, as the model and the toolkit hold it.
  const auto state = [&](std::uint32_t id, const std::string& kind) {
    const auto made = node(id, kind_of(kind));
    // The accelerator and the icon reduce to whether one is set; `updates` adds item and menu
    // updates, so either kind of toolkit call counts.
    return json{{"text", made->text},
                {"enabled", made->enabled},
                {"accelerator", static_cast<bool>(made->accelerator)},
                {"icon", static_cast<bool>(made->icon)},
                {"items", made->items.size()},
                {"updates", toolkit.updated_items.size() + toolkit.updated_menus.size()},
                {"popups", toolkit.popups.size()}};
  };
  // Runs `rule` on a new object of `kind`: whether it took the kind. A refusal must change nothing
  // and say why; an object that does not exist gets the same refusal.
  const auto takes = [&](const Rule& rule, const std::string& kind, bool on_items_rule) {
    // Every object gets a one-item list in its options; kinds that do not use items ignore it, as
    // the record test showed.
    json options = options_for(kind);
    options["items"] = {{{"id", "x"}, {"text", "X"}}};
    const auto id = rid(kind, options);
    json payload = rule.extra;
    payload["rid"] = id;
    payload["kind"] = kind;
    const json before = state(id, kind);
    const std::string answer = call(rule.command, payload);
    if (!answer.starts_with("failure")) return true;
    // Container commands refuse with one shared message; single-item commands name the command and
    // the kind, e.g. "failure `text` does not act on an item of kind `Menu`".
    const std::string refusal =
        on_items_rule
            ? "failure unexpected menu item kind"
            : "failure `" + rule.command + "` does not act on an item of kind `" + kind + "`";
    EXPECT_EQ(answer, refusal) << rule.command << " " << kind;
    EXPECT_EQ(state(id, kind), before) << rule.command << " " << kind;
    // An id 1000 past the new one names no object, yet it must get the same message, because the
    // kind is checked before any lookup.
    payload["rid"] = id + 1000;
    EXPECT_EQ(call(rule.command, payload), refusal) << rule.command << " " << kind << " unknown";
    return false;
  };
  // A kind holds items when `new` gives it the items of its options.
  std::set<std::string> holders;
  // A kind holds items when `new` keeps the one item given in its options. The set is learned here
  // rather than assumed, then required to be Menu and Submenu.
  for (const auto& kind : kKinds) {
    json options = options_for(kind);
    options["items"] = {{{"text", "X"}}};
    if (!node(rid(kind, options), kind_of(kind))->items.empty()) holders.insert(kind);
  }
  EXPECT_EQ(holders, (std::set<std::string>{"Menu", "Submenu"}));
  // Container commands must take exactly the holder kinds, no more and no fewer.
  for (const Rule& rule : on_items) {
    for (const auto& kind : kKinds) {
      EXPECT_EQ(takes(rule, kind, true), holders.contains(kind)) << rule.command << " " << kind;
    }
  }
  std::map<std::string, std::set<std::string>> taken;
  // For single-item commands the accepted kinds are learned, not fixed.
  for (const Rule& rule : on_one) {
    for (const auto& kind : kKinds) {
      if (takes(rule, kind, false)) taken[rule.command].insert(kind);
    }
  }
  // A getter takes exactly what its setter takes. operator[] inserts an empty set for a command
  // that never took a kind, and the loop below then flags it.
  EXPECT_EQ(taken["text"], taken["set_text"]);
  EXPECT_EQ(taken["is_enabled"], taken["set_enabled"]);
  for (const auto& [command, kinds] : taken) EXPECT_FALSE(kinds.empty()) << command;
  // What a setter takes, it changes, and the toolkit hears of it.
  for (const auto& kind : taken["set_text"]) {
    // A fresh object per kind: set_text must change the text that is read back and send exactly
    // one item update.
    const auto id = rid(kind, options_for(kind));
    const std::size_t updates = toolkit.updated_items.size();
    EXPECT_EQ(call("set_text", {{"rid", id}, {"kind", kind}, {"text", "new"}}), "null") << kind;
    EXPECT_EQ(call("text", {{"rid", id}, {"kind", kind}}), "\"new\"") << kind;
    EXPECT_EQ(toolkit.updated_items.size(), updates + 1) << kind;
  }
  for (const auto& kind : taken["set_enabled"]) {
    const auto id = rid(kind, options_for(kind));
    EXPECT_EQ(call("set_enabled", {{"rid", id}, {"kind", kind}, {"enabled", false}}), "null");
    EXPECT_EQ(call("is_enabled", {{"rid", id}, {"kind", kind}}), "false") << kind;
  }
  for (const auto& kind : taken["set_accelerator"]) {
    // An accepted accelerator must be set both in the model and in the last toolkit update.
    const auto id = rid(kind, options_for(kind));
    EXPECT_EQ(call("set_accelerator", {{"rid", id}, {"kind", kind}, {"accelerator", "Ctrl+K"}}),
              "null");
    EXPECT_TRUE(node(id, kind_of(kind))->accelerator) << kind;
    EXPECT_TRUE(toolkit.updated_items.back().accelerator) << kind;
  }
  for (const auto& kind : taken["set_icon"]) {
    const auto id = rid(kind, options_for(kind));
    EXPECT_EQ(call("set_icon", {{"rid", id}, {"kind", kind}, {"icon", image}}), "null");
    EXPECT_TRUE(node(id, kind_of(kind))->icon) << kind;
    EXPECT_TRUE(toolkit.updated_items.back().icon) << kind;
  }
  // remove: the container's kind, and never a Menu as the item.
  const auto item = make("MenuItem");
  // `remove` checks the container's kind first. A holder searches its items and finds no such
  // child, while any other kind gets the container refusal.
  for (const auto& kind : kKinds) {
    const std::string answer = call(
        "remove",
        {{"rid", rid(kind, options_for(kind))}, {"kind", kind}, {"item", {item[0], "MenuItem"}}});
    EXPECT_EQ(answer, holders.contains(kind)
                          ? "failure menu error: This menu item is not a child of this `Menu` or "
                            "`Submenu`"
                          : "failure unexpected menu item kind")
        << kind;
  }
  // Commands without a kind look the id up as the kind they need.
  for (const auto& kind : kKinds) {
    // Commands without a `kind` look the id up as the one kind they need, so any other kind
    // answers exactly as an unknown id would.
    const auto id = rid(kind, options_for(kind));
    const std::string invalid = "failure The resource id " + std::to_string(id) + " is invalid.";
    const auto expect = [&](const std::string& command, json payload, bool accepted) {
      const std::string answer = call(command, payload);
      if (accepted) {
        EXPECT_FALSE(answer.starts_with("failure")) << command << " " << kind << ": " << answer;
      } else {
        EXPECT_EQ(answer, invalid) << command << " " << kind;
      }
    };
    expect("is_checked", {{"rid", id}}, kind == "Check");
    expect("set_checked", {{"rid", id}, {"checked", true}}, kind == "Check");
    expect("set_as_window_menu", {{"rid", id}}, kind == "Menu");
    expect("set_as_app_menu", {{"rid", id}}, kind == "Menu");
  }
}

TEST_F(MenuCall, ReadingAndChangingItemsReachesEveryShowingOfThem) {
  const auto item = rid("MenuItem", {{"text", "Before"}});
  // set_text and set_enabled each push an update, so the last one carries both the new text and
  // the disabled state.
  EXPECT_EQ(call("set_text", {{"rid", item}, {"kind", "MenuItem"}, {"text", "After"}}), "null");
  EXPECT_EQ(call("text", {{"rid", item}, {"kind", "MenuItem"}}), "\"After\"");
  EXPECT_EQ(call("set_enabled", {{"rid", item}, {"kind", "MenuItem"}, {"enabled", false}}), "null");
  EXPECT_EQ(call("is_enabled", {{"rid", item}, {"kind", "MenuItem"}}), "false");
  ASSERT_FALSE(toolkit.updated_items.empty());
  EXPECT_EQ(toolkit.updated_items.back().text, "After");
  EXPECT_FALSE(toolkit.updated_items.back().enabled);
  EXPECT_EQ(toolkit.updated_items.back().id, node(item, ItemKind::menu_item)->key());

  const auto check = rid("Check");
  // Setting the check mark also reaches the toolkit.
  EXPECT_EQ(call("set_checked", {{"rid", check}, {"checked", true}}), "null");
  EXPECT_EQ(call("is_checked", {{"rid", check}}), "true");
  EXPECT_TRUE(toolkit.updated_items.back().checked);
}

TEST_F(MenuCall, AnAcceleratorThatDoesNotReadLeavesTheItemWithout) {
  using platform::Accelerator;
  // The item starts with Ctrl+Q, so each step shows whether the new value replaced or cleared it.
  const auto item = rid("MenuItem", {{"accelerator", "Ctrl+Q"}});
  // Every value, readable or not, is accepted with "null"; the lambda returns what the toolkit was
  // last told.
  const auto set = [&](json accelerator) {
    EXPECT_EQ(call("set_accelerator",
                   {{"rid", item}, {"kind", "MenuItem"}, {"accelerator", accelerator}}),
              "null");
    return toolkit.updated_items.back().accelerator;
  };
  // The K key as a letter; each readable case below pairs it with its modifiers.
  const auto k = platform::AcceleratorKey{platform::AcceleratorKey::Group::letter, 'K'};
  EXPECT_EQ(set("Ctrl+Shift+K"), (Accelerator{Accelerator::ctrl | Accelerator::shift, k}));
  // A key before its modifier does not read, so the item is left without an accelerator instead of
  // the call failing.
  EXPECT_EQ(set("K+Ctrl"), std::nullopt);
  EXPECT_EQ(set("Ctrl+K"), (Accelerator{Accelerator::ctrl, k}));
  // An empty string and null both clear the accelerator.
  EXPECT_EQ(set(""), std::nullopt);
  EXPECT_EQ(set("Alt+K"), (Accelerator{Accelerator::alt, k}));
  EXPECT_EQ(set(nullptr), std::nullopt);
}

TEST_F(MenuCall, IconsAreImagesOrSystemNamesWhichShowNothing) {
  const auto icon = rid("Icon");
  const auto set = [&](json value) {
    return call("set_icon", {{"rid", icon}, {"kind", "Icon"}, {"icon", std::move(value)}});
  };
  // The icon as the model holds it, empty when none is set.
  const auto shown = [&] { return node(icon, ItemKind::icon)->icon; };
  EXPECT_EQ(set({{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}), "null");
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(toolkit.updated_items.back().icon, shown());
  const std::size_t updates = toolkit.updated_items.size();
  EXPECT_EQ(set("Folder"), "null");  // a system icon changes nothing here
  EXPECT_TRUE(shown());
  // The system name sends no toolkit update.
  EXPECT_EQ(toolkit.updated_items.size(), updates);
  // Null removes the icon.
  EXPECT_EQ(set(nullptr), "null");
  EXPECT_FALSE(shown());

  // An image of the caller's table, by its id.
  const auto image = caller->resources->add(
      std::make_shared<image::Image>(image::Image{std::vector<std::uint8_t>(16, 9), 2, 2}),
      ipc::ResourceKind::image);
  // A 2x2 image of 16 bytes (4 pixels of 4 bytes) already in the caller's table is named by its
  // rid alone.
  EXPECT_EQ(set(image), "null");
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->width, 2u);

  // Each refused value must leave the 2x2 image in place. "Nope" is no known system name and
  // counts as a file path, unlike "Folder" above. A number array counts as raw bytes, the Icon's
  // own rid is no image, 3 bytes are not a whole pixel, and 8 bytes make 2 pixels where 3x1 needs
  // 3.
  const std::pair<json, std::string> refused[] = {
      {"Nope", "expected RGBA image data, found a file path"},
      {json::array({137, 80}), "expected RGBA image data, found raw bytes"},
      {icon, "The resource id " + std::to_string(icon) + " is invalid."},
      {{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
       "The length of the `rgba` argument (3) isn't divisible by 4, making it impossible to "
       "interpret as 32bpp RGBA pixels."},
      {{{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 3}, {"height", 1}},
       "The specified dimensions (3x1) don't match the number of pixels supplied by the `rgba` "
       "argument (2). For those dimensions, the expected pixel count is 3."},
      // A product that would wrap round to 0 in 32 bits.
      {{{"rgba", json::array()}, {"width", 65536}, {"height", 65536}},
       "The specified dimensions (65536x65536) don't match the number of pixels supplied by the "
       "`rgba` argument (0). For those dimensions, the expected pixel count is 4294967296."},
      {true,
       "invalid args `icon` for command `set_icon`: data did not match any variant of untagged "
       "enum Icon"},
  };
  for (const auto& [value, message] : refused) {
    const std::string answer = set(value);
    EXPECT_EQ(answer, "failure " + message) << value.dump();
  }
  EXPECT_EQ(shown()->width, 2u);  // unchanged by the refusals

  // The same values in a record, and for a submenu.
  const auto menu = rid("Menu");
  // A record with both `items` and `icon` makes a nested menu whose image reaches the toolkit's
  // copy.
  EXPECT_EQ(
      call("append", {{"rid", menu},
                      {"kind", "Menu"},
                      {"items", {{{"text", "S"}, {"items", json::array()}, {"icon", image}}}}}),
      "null");
  EXPECT_TRUE(toolkit.updated_menus.back().items.at(0).icon);
}

TEST_F(MenuCall, TheAppMenuShowsWhereNoWindowHasItsOwn) {
  // A second window, so that a window's own menu and the app menu can be told apart.
  windows.add("other");
  const auto first = rid("Menu", {{"id", "first"}});
  const auto second = rid("Menu", {{"id", "second"}});
  const auto own = rid("Menu", {{"id", "own"}});

  // `other` gets its own menu before any app menu exists.
  EXPECT_EQ(call("set_as_window_menu", {{"rid", own}, {"window", "other"}}), "null");
  // Setting the app menu replaces the bar only on windows that have no menu of their own.
  EXPECT_EQ(call("set_as_app_menu", {{"rid", first}}), "null");
  EXPECT_EQ(toolkit.bars.at("main").id, node(first, ItemKind::menu)->key());
  EXPECT_EQ(toolkit.bars.at("other").id, node(own, ItemKind::menu)->key());  // kept

  // When an app menu is already set, the answer is the previous one as [rid, id].
  const json previous = value("set_as_app_menu", {{"rid", second}});
  ASSERT_EQ(previous.size(), 2u);
  EXPECT_EQ(previous[1], "first");
  EXPECT_NE(previous[0], first);  // entered anew
  EXPECT_EQ(toolkit.bars.at("main").id, node(second, ItemKind::menu)->key());
  EXPECT_EQ(toolkit.bars.at("other").id, node(own, ItemKind::menu)->key());

  // The window's own menu replaces what it showed, the application menu included.
  EXPECT_EQ(value("set_as_window_menu", {{"rid", own}})[1], "second");
  // With no `window`, the main window is meant, and each call answers with what that window showed
  // before, here `own`.
  EXPECT_EQ(value("set_as_window_menu", {{"rid", first}})[1], "own");
  // An unknown or empty window name answers null and changes no bar, so main still shows `first`.
  EXPECT_EQ(call("set_as_window_menu", {{"rid", first}, {"window", "nowhere"}}), "null");
  EXPECT_EQ(call("set_as_window_menu", {{"rid", first}, {"window", ""}}), "null");
  EXPECT_EQ(toolkit.bars.at("main").id, node(first, ItemKind::menu)->key());

  // A window that opens later shows the application menu; a closed one shows nothing.
  windows.add("later");
  // window_created gives a new window the app menu, `second`, not the main window's own menu.
  menus.window_created("later");
  EXPECT_EQ(toolkit.bars.at("later").id, node(second, ItemKind::menu)->key());

  // While the toolkit fails, setting a bar fails with the toolkit's message after "menu error: ",
  // yet the two nsapp commands still answer null.
  toolkit.fail = "no bar today";
  EXPECT_EQ(call("set_as_window_menu", {{"rid", second}}), "failure menu error: no bar today");
  EXPECT_EQ(call("set_as_windows_menu_for_nsapp", {{"rid", second}}), "null");
  EXPECT_EQ(call("set_as_help_menu_for_nsapp", {{"rid", second}}), "null");
}

TEST_F(MenuCall, PopUpsOpenOnTheNamedWindowAtTheirPositionOrThePointer) {
  windows.add("other");
  const auto menu = rid("Menu", {{"items", {{{"text", "A"}}}}});
  const auto submenu = rid("Submenu", {{"items", {{{"text", "B"}}}}});
  // With no `window` and no `at`, the pop-up opens on the main window at the pointer.
  EXPECT_EQ(call("popup", {{"rid", menu}, {"kind", "Menu"}}), "null");
  EXPECT_EQ(call("popup", {{"rid", submenu},
                           {"kind", "Submenu"},
                           {"window", "other"},
                           {"at", {{"Physical", {{"x", 120}, {"y", -3}}}}}}),
            "null");
  // A logical position takes a fraction such as 1.5, and the physical one above takes a negative y
  // of -3.
  EXPECT_EQ(call("popup",
                 {{"rid", menu}, {"kind", "Menu"}, {"at", {{"Logical", {{"x", 1.5}, {"y", 2}}}}}}),
            "null");
  ASSERT_EQ(toolkit.popups.size(), 3u);
  EXPECT_EQ(toolkit.popups[0].window, "main");
  EXPECT_FALSE(toolkit.popups[0].at);
  EXPECT_EQ(toolkit.popups[0].menu.items.at(0).text, "A");
  EXPECT_EQ(toolkit.popups[1].window, "other");
  EXPECT_EQ(toolkit.popups[1].at->unit, support::PixelUnit::physical);
  EXPECT_EQ(toolkit.popups[1].at->x, 120);
  EXPECT_EQ(toolkit.popups[1].at->y, -3);
  EXPECT_EQ(toolkit.popups[2].at->unit, support::PixelUnit::logical);

  // A label that names no window shows nothing, whatever the rest says.
  EXPECT_EQ(call("popup", {{"rid", 1}, {"kind", "MenuItem"}, {"window", "nowhere"}}), "null");
  // The kind MenuItem, which popup refuses elsewhere, still answers null here because the window
  // is unknown, and no pop-up is added.
  EXPECT_EQ(toolkit.popups.size(), 3u);
  // While the toolkit fails, a pop-up fails with the toolkit's message after "menu error: ".
  toolkit.fail = "no pop-up today";
  EXPECT_EQ(call("popup", {{"rid", menu}, {"kind", "Menu"}}),
            "failure menu error: no pop-up today");
}

// A pop-up asked by a page as it leaves must not stay over the next page.
TEST_F(MenuCall, APopUpClosesWhenItsDocumentEndsAndOneAskedAfterOpensNothing) {
  const auto menu = rid("Menu", {{"items", {{{"text", "A"}}}}});
  EXPECT_EQ(call("popup", {{"rid", menu}, {"kind", "Menu"}}), "null");
  EXPECT_EQ(call("popup", {{"rid", menu}, {"kind", "Menu"}}), "null");
  ASSERT_EQ(toolkit.popups.size(), 2u);
  toolkit.dismiss(1);  // the user closed this one

  // The document shown in main is taken before it ends, because the closers are told which
  // document ended.
  const ipc::Document ended = documents.current_document("main");
  documents.end_current("main");
  closers.document_ended(ended);
  // Only the pop-up that was still open, the first, is taken down.
  EXPECT_TRUE(toolkit.popups[0].taken_down);
  EXPECT_FALSE(toolkit.popups[1].taken_down);

  // A call of the ended document that reaches the main thread after the end shows nothing.
  EXPECT_EQ(call("popup", {{"rid", menu}, {"kind", "Menu"}}),
            "failure the document that asked for the menu has ended; the menu was not shown");
  // The refusal adds no pop-up.
  EXPECT_EQ(toolkit.popups.size(), 2u);
}

TEST_F(MenuCall, WorkForTheMainThreadThatCannotBePostedIsARuntimeError) {
  const auto menu = rid("Menu");
  // With posting refused, every command that needs the main thread fails with a runtime error.
  loop.refuse_posts = true;
  for (const char* command : {"popup", "set_as_app_menu", "set_as_window_menu"}) {
    EXPECT_EQ(call(command, {{"rid", menu}, {"kind", "Menu"}}),
              "failure runtime error: failed to send message to the webview")
        << command;
  }
  // Argument failures come first, from the worker.
  EXPECT_EQ(call("popup", {{"rid", menu}, {"kind", "Menu"}, {"at", "here"}}),
            "failure invalid args `at` for command `popup`: unknown variant `here`, expected "
            "`Physical` or `Logical`");
  // None of these calls opened a pop-up.
  EXPECT_TRUE(toolkit.popups.empty());
}

TEST_F(MenuCall, PickingAnItemTogglesACheckItemThenSendsItsId) {
  // A menu with a Check item that has a handler and a plain item that has none.
  const auto menu = make(
      "Menu", {{"items",
                {{{"id", "check"}, {"text", "C"}, {"checked", false}, {"handler", "__CHANNEL__:9"}},
                 {{"id", "quiet"}, {"text", "Q"}}}}});
  const auto menu_rid = menu[0].get<std::uint32_t>();
  const auto check = value("get", {{"rid", menu_rid}, {"kind", "Menu"}, {"id", "check"}});
  // The check item's node gives the key the toolkit uses when that item is picked.
  const auto check_node = node(check[0].get<std::uint32_t>(), ItemKind::check);

  // The first pick turns the mark on, and channel 9 then hears the id.
  toolkit.pick("main", check_node->key());
  EXPECT_EQ(call("is_checked", {{"rid", check[0]}}), "true");
  // The check mark was shown before the page heard of it.
  EXPECT_TRUE(toolkit.updated_items.back().checked);
  EXPECT_EQ(scripts.scripts().back(), delivery(9, "check"));
  // A second pick turns the mark off and sends again.
  toolkit.pick("main", check_node->key());
  EXPECT_EQ(call("is_checked", {{"rid", check[0]}}), "false");
  EXPECT_EQ(scripts.scripts().back(), delivery(9, "check", 1));

  // An item without a handler, or one that no longer lives, is dropped.
  const std::size_t handed = scripts.scripts().size();
  const auto quiet = value("get", {{"rid", menu_rid}, {"kind", "Menu"}, {"id", "quiet"}});
  toolkit.pick("main", node(quiet[0].get<std::uint32_t>(), ItemKind::menu_item)->key());
  // A key that matches no item is dropped silently.
  toolkit.pick("main", 999999);
  EXPECT_EQ(scripts.scripts().size(), handed);
}

TEST_F(MenuCall, BuiltInItemsActOnTheWindowThatShowsTheMenu) {
  // Built-ins are picked on `other`, so any action must go to the window the menu was shown on,
  // not to main.
  windows.add("other");
  // Each built-in item name with the window action it causes, or nullopt for those that cause none
  // here.
  const struct {
    std::string item;
    std::optional<WindowAction> action;
  } items[] = {
      {"Copy", WindowAction::copy},         {"Cut", WindowAction::cut},
      {"Paste", WindowAction::paste},       {"SelectAll", WindowAction::select_all},
      {"Undo", WindowAction::undo},         {"Redo", WindowAction::redo},
      {"Minimize", WindowAction::minimize}, {"Maximize", WindowAction::maximize},
      {"Hide", WindowAction::hide},         {"CloseWindow", WindowAction::close},
      {"Separator", std::nullopt},          {"Fullscreen", std::nullopt},
      {"HideOthers", std::nullopt},         {"ShowAll", std::nullopt},
      {"Services", std::nullopt},           {"BringAllToFront", std::nullopt},
  };
  // Every item gets channel 3, and `performed` is cleared so that only this pick's actions are
  // compared.
  for (const auto& [name, action] : items) {
    toolkit.performed.clear();
    const auto item = make("Predefined", {{"item", name}}, 3);
    toolkit.pick("other", node(item[0].get<std::uint32_t>(), ItemKind::predefined)->key());
    if (action) {
      EXPECT_EQ(toolkit.performed,
                (std::vector<std::pair<std::string, WindowAction>>{{"other", *action}}))
          << name;
    } else {
      EXPECT_TRUE(toolkit.performed.empty()) << name;
    }
  }
  // None of them sends on its handler channel.
  for (const auto& script : scripts.scripts())
    EXPECT_EQ(script.find("message:"), std::string::npos) << script;
  // None of these picks ended the loop; only Quit sets an exit code below.
  EXPECT_FALSE(loop.exit_code);

  const auto about = make("Predefined", {{"item", {{"About", nullptr}}}});
  toolkit.pick("main", node(about[0].get<std::uint32_t>(), ItemKind::predefined)->key());
  EXPECT_TRUE(toolkit.abouts.empty());  // no metadata: no box

  // Quit is labelled "&Exit" and ends the main loop with code 0.
  const auto quit = make("Predefined", {{"item", "Quit"}});
  EXPECT_EQ(call("text", {{"rid", quit[0]}, {"kind", "Predefined"}}), "\"&Exit\"");
  toolkit.pick("main", node(quit[0].get<std::uint32_t>(), ItemKind::predefined)->key());
  EXPECT_EQ(loop.exit_code, 0);
}

TEST_F(MenuCall, TheDefaultMenu) {
  // `create_default` answers [rid, id] for a menu of four submenus.
  const json made = value("create_default", json::object());
  ASSERT_EQ(made.size(), 2u);
  const auto menu = made[0].get<std::uint32_t>();
  const json submenus = value("items", {{"rid", menu}, {"kind", "Menu"}});
  ASSERT_EQ(submenus.size(), 4u);
  // The window and help submenus carry fixed ids, the only ids checked here.
  EXPECT_EQ(submenus[2][1], "__wevra_window_menu__");
  EXPECT_EQ(submenus[3][1], "__wevra_help_menu__");
  // For each submenu, its own text followed by its items' texts; the empty string is the Edit
  // separator.
  const std::vector<std::vector<std::string>> labels = {
      {"File", "Close", "&Exit"},
      {"Edit", "Undo", "Redo", "", "Cu&t", "&Copy", "&Paste", "Select &All"},
      {"Window", "&Minimize", "Ma&ximize", "Close"},
      {"Help", "&About"},
  };
  // Every child is a Submenu and every grandchild a Predefined.
  for (std::size_t i = 0; i < submenus.size(); ++i) {
    EXPECT_EQ(submenus[i][2], "Submenu");
    std::vector<std::string> seen = {value("text", {{"rid", submenus[i][0]}, {"kind", "Submenu"}})};
    for (const auto& item : value("items", {{"rid", submenus[i][0]}, {"kind", "Submenu"}})) {
      EXPECT_EQ(item[2], "Predefined");
      seen.push_back(value("text", {{"rid", item[0]}, {"kind", "Predefined"}}));
    }
    EXPECT_EQ(seen, labels[i]);
  }
  // Nothing shows it until the page installs it.
  EXPECT_TRUE(toolkit.bars.empty());

  // About carries the package's name and version.
  const json help = value("items", {{"rid", submenus[3][0]}, {"kind", "Submenu"}});
  // The first Help item is About. Picking it on main opens one box owned by main, whose title and
  // text come from the package's name and version.
  toolkit.pick("main", node(help[0][0].get<std::uint32_t>(), ItemKind::predefined)->key());
  ASSERT_EQ(toolkit.abouts.size(), 1u);
  EXPECT_EQ(toolkit.abouts[0].owner, "main");
  EXPECT_EQ(toolkit.abouts[0].box.title, "About Orvel");
  EXPECT_EQ(toolkit.abouts[0].box.text, "Name: Orvel\nVersion: 1.0.0");
}

}  // namespace
}  // namespace orvel::sets::menu
