// The menu records and the menu set's "new". The input is JSON, read as the page's arguments of
// "new" ({"kind", "options", "handler"}).
// - Each element of "options.items" (and the whole input) as an item record: a refusal has the
//   one documented text; the first form that fits wins (an object whose "item" reads as a
//   built-in item is a built-in item record; a plain item has no boolean "checked", or it would
//   have been a check item); an accepted item's text, check mark and handler are the record's.
// - "options.icon" as a menu icon: refused with the one documented text.
// - "new" through the menu set, with a real `Menus` and a page that records scripts: a failure
//   names an argument "new" reads or is one of the documented refusals; a success answers
//   [rid, id] for an object of the kind in the caller's table, with the options' text and id;
//   every channel the call names (the handler and the handlers of the records that were read)
//   ends exactly once, when the call fails or once the application lets its handlers go, and
//   none hears a message.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "channels/channel_argument.h"
#include "channels/channel_data_queue.h"
#include "channels/channel_scripts.h"
#include "command_call.h"
#include "fakes/fake_webview_scripts.h"
#include "menu_model/menus.h"
#include "sets/menu/menu_set.h"
#include "sets/menu/records.h"

namespace {

using nlohmann::json;
using orvel::fuzz::check;
namespace channels = orvel::channels;
namespace ipc = orvel::ipc;
namespace records = orvel::sets::menu;
using orvel::menu_model::ItemKind;

constexpr std::string_view kNoRecordForm =
    "data did not match any variant of untagged enum MenuItemRecord";
constexpr std::string_view kNoIconForm = "data did not match any variant of untagged enum Icon";

const json* member(const json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

void check_fields(const json& value, const records::ItemFields& fields) {
  const json* text = member(value, "text");
  check(text && text->is_string() && text->get<std::string>() == fields.text,
        "an item's text is the record's", value.dump());
  if (fields.handler) {
    const auto id = channels::parse_channel_value(member(value, "handler")->get<std::string>());
    check(id.ok() && id.value() == fields.handler->channel, "an item's handler is the record's");
  }
}

void check_record(const json& value) {
  const auto read = records::ItemRecord::from_argument(value);
  if (!read) {
    check(read.error().message == kNoRecordForm, "a record is refused with the one text",
          read.error().message);
    return;
  }
  const auto& form = read.value().form;
  if (value.is_array()) {
    check(std::holds_alternative<records::ItemReference>(form), "an array is a reference");
    return;
  }
  const json* item = member(value, "item");
  const json* text = member(value, "text");
  const bool predefined_fits = item && records::PredefinedValue::from_argument(*item).ok() &&
                               (!text || text->is_null() || text->is_string());
  check(predefined_fits == std::holds_alternative<records::PredefinedRecord>(form),
        "a record that reads as a built-in item is one", value.dump());
  if (const auto* check_item = std::get_if<records::CheckRecord>(&form)) {
    check_fields(value, check_item->fields);
    check(member(value, "checked")->get<bool>() == check_item->checked, "the check mark is kept");
  } else if (const auto* icon = std::get_if<records::IconRecord>(&form)) {
    check_fields(value, icon->fields);
  } else if (const auto* submenu = std::get_if<records::SubmenuRecord>(&form)) {
    check(submenu->items.size() == member(value, "items")->size(), "a submenu keeps its items");
    for (const json& element : *member(value, "items")) check_record(element);
  } else if (const auto* plain = std::get_if<records::PlainRecord>(&form)) {
    check_fields(value, plain->fields);
    const json* checked = member(value, "checked");
    check(!checked || !checked->is_boolean(), "an item with a check mark is a check item",
          value.dump());
  }
}

// The handlers of the records as read, submenus' included: the channels "new" names.
std::size_t handler_count(const std::vector<records::ItemRecord>& items) {
  std::size_t count = 0;
  for (const auto& record : items) {
    std::visit(
        [&](const auto& form) {
          using Form = std::decay_t<decltype(form)>;
          if constexpr (std::is_same_v<Form, records::SubmenuRecord>) {
            count += handler_count(form.items);
          } else if constexpr (requires { form.fields.handler; }) {
            count += form.fields.handler ? 1 : 0;
          }
        },
        record.form);
  }
  return count;
}

bool is_end_notice(const std::string& script) {
  return script.starts_with("window.__WEVRA_INTERNALS__.runCallback(") &&
         script.ends_with(", " + channels::end_argument(0) + ")");
}

void check_new(const json& args) {
  orvel::fakes::FakeWebviewScripts scripts;
  std::atomic<std::uint32_t> data_ids{0};
  const ipc::Documents documents;
  channels::ChannelDataQueue queue(documents, data_ids);
  orvel::menu_model::Menus menus({});
  ipc::Services services;
  services.provide<orvel::menu_model::Menus>(&menus);
  services.provide<ipc::WebviewScripts>(&scripts);
  services.provide<channels::ChannelDataQueue>(&queue);
  services.provide<const ipc::Documents>(&documents);
  const auto caller = std::make_shared<ipc::Caller>(
      ipc::Caller{"main", "main", std::make_shared<ipc::ResourceTable>(), nullptr});

  // The channels the call opens: the records' handlers once "kind" and "options" read, and the
  // handler argument when it reads too.
  std::size_t named = 0;
  const json* kind_value = member(args, "kind");
  const orvel::support::Result<records::KindArgument> kind =
      kind_value ? records::KindArgument::from_argument(*kind_value)
                 : orvel::support::make_error("missing");
  const json* options_value = member(args, "options");
  const orvel::support::Result<records::NewOptions> options =
      options_value && !options_value->is_null()
          ? records::NewOptions::from_argument(*options_value)
          : records::NewOptions{};
  if (kind && options) {
    if (options->items) named += handler_count(*options->items);
    const json* handler = member(args, "handler");
    if (handler && handler->is_string() &&
        channels::parse_channel_value(handler->get<std::string>()).ok()) {
      ++named;
    }
  }

  const ipc::CommandAnswer answer =
      orvel::fuzz::call_command(records::menu_set(), "new", args, services, caller);
  if (const auto failure = orvel::fuzz::failure_of(answer)) {
    const std::string& message = *failure;
    const bool documented =
        message == "a `Menu` cannot be an item of another menu: use a `Submenu`" ||
        message == "a new item of kind `Predefined` needs `options.item`" ||
        message.starts_with("invalid channel value `") ||
        message.starts_with("expected RGBA image data, found ") ||
        message.starts_with("The length of the `rgba` argument (") ||
        message.starts_with("The specified dimensions (") ||
        (message.starts_with("The resource id ") && message.ends_with(" is invalid."));
    if (!documented)
      orvel::fuzz::check_failure_form(message, "new", {"kind", "options", "handler"});
  } else {
    check(kind.ok() && options.ok(), "new succeeds only with readable arguments", args.dump());
    const auto pair = orvel::fuzz::json_of(std::get<ipc::JsonAnswer>(answer).text);
    check(pair && pair->is_array() && pair->size() == 2 && (*pair)[0].is_number_unsigned() &&
              (*pair)[1].is_string(),
          "new answers [rid, id]");
    const auto node = caller->resources->get<orvel::menu_model::Node>(
        (*pair)[0].get<std::uint32_t>(), orvel::menu_model::resource_kind(kind->kind));
    check(node.ok(), "the new object is in the caller's table, of its kind");
    check(node.value()->id() == (*pair)[1].get<std::string>(), "the answer names the object");
    if (kind->kind != ItemKind::predefined) {
      if (options->id) check(node.value()->id() == *options->id, "the object has the page's id");
      if (kind->kind != ItemKind::menu) {
        check(node.value()->text == options->text.value_or(""), "the object has the text");
      }
    }
  }
  menus.end_handlers();
  const auto handed = scripts.scripts();
  for (const std::string& script : handed) {
    check(is_end_notice(script), "a channel of new hears nothing but its end", script);
  }
  check(handed.size() == named, "every channel named ends exactly once",
        std::to_string(handed.size()) + " ends of " + std::to_string(named) + ": " + args.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto args = orvel::fuzz::json_of(orvel::fuzz::text_of(data, size));
  if (!args) return 0;
  check_record(*args);
  if (const json* options = member(*args, "options")) {
    if (const json* items = member(*options, "items"); items && items->is_array()) {
      for (const json& element : *items) check_record(element);
    }
    if (const json* icon = member(*options, "icon")) {
      const auto read = records::MenuIcon::from_argument(*icon);
      check(read.ok() || read.error().message == kNoIconForm,
            "an icon is refused with the one text", read.ok() ? "" : read.error().message);
    }
  }
  check_new(*args);
  return 0;
}
