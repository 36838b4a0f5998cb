/*
 * Checks how menu arguments are read from JSON. ItemRecord::from_argument gives an element the
 * first form whose shape fits, trying them in the order of the Form enum. The argument readers
 * give back the exact error texts listed here. form_of maps a successful read to a Form by the
 * index of its form variant. It maps a failed read to none, after first checking the untagged-enum
 * message. failure_of turns any reader's result into one text, so a whole table of readers can be
 * compared pair by pair.
 */
#include "sets/menu/records.h"

#include <gtest/gtest.h>

namespace orvel::sets::menu {
namespace {

using nlohmann::json;

// The enumerators before none are cast straight from the form variant's index, so their order must
// match the variant's alternatives; none is only what form_of returns when a read fails.
enum Form { reference, predefined, check, icon, submenu, plain, none };

// Because the failure branch also checks the message, every case that expects none also pins that
// single untagged-enum message.
Form form_of(const json& element) {
  auto record = ItemRecord::from_argument(element);
  if (!record) {
    EXPECT_EQ(record.error().message,
              "data did not match any variant of untagged enum MenuItemRecord");
    return none;
  }
  // For example, a record whose form holds its third alternative has index 2, which casts to
  // check.
  return static_cast<Form>(record.value().form.index());
}

TEST(MenuRecords, AnElementIsTheFirstFormThatFits) {
  // A handler text has the form "__CHANNEL__:<number>"; "bad" and a negative number are refused,
  // and "+17" reads as channel 17.
  const json handler = "__CHANNEL__:5";
  const struct {
    json element;
    Form form;
  } cases[] = {
      {{7, "MenuItem"}, reference},
      {{7, {{"Check", nullptr}}}, reference},
      {{7, "Nope"}, none},
      {json::array({7}), none},
      {{{"item", "Copy"}, {"text", "X"}}, predefined},
      {{{"item", {{"About", nullptr}}}}, predefined},
      {{{"item", {{"About", {{"name", "Orvel"}}}}}}, predefined},
      {{{"item", "About"}}, none},  // About only in its object form
      {{{"item", "Nope"}, {"text", "A"}}, plain},
      {{{"text", "A"}, {"checked", true}, {"icon", "Folder"}}, check},
      {{{"text", "A"}, {"checked", false}, {"handler", handler}}, check},
      {{{"text", "A"}, {"icon", "Folder"}, {"items", json::array()}}, icon},
      {{{"text", "A"}, {"icon", "NotAnIconName"}}, icon},  // fails later, when applied
      {{{"text", "A"}, {"icon", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}}}, icon},
      {{{"text", "A"}, {"icon", true}}, plain},
      {{{"text", "A"}, {"items", json::array()}}, submenu},
      {{{"text", "A"}, {"items", json::array()}, {"handler", "bad"}}, submenu},  // no such field
      {{{"text", "A"}, {"items", {{{"bad", 1}}}}}, plain},  // a nested element fits no form
      {{{"text", "A"}}, plain},
      {{{"text", "A"}, {"enabled", false}, {"accelerator", "Ctrl+K"}}, plain},
      {{{"text", "A"}, {"checked", nullptr}}, plain},  // without "checked": no check item
      {{{"text", "A"}, {"handler", handler}, {"id", "a"}}, plain},
      {{{"text", "A"}, {"handler", "bad"}}, none},
      {{{"text", "A"}, {"checked", true}, {"handler", "__CHANNEL__:-1"}}, none},
      {{{"text", "A"}, {"enabled", "yes"}}, none},
      {{{"text", 5}}, none},
      {{{"checked", true}}, none},
      {"A", none},
      {nullptr, none},
  };
  // The dumped element tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(form_of(c.element), c.form) << c.element.dump();
}

// "enabled": null still reads, and it leaves enabled testing false, while the other fields keep
// their given text.
TEST(MenuRecords, FieldsOfTheFormThatFits) {
  const auto record = ItemRecord::from_argument({{"text", "A"},
                                                 {"checked", true},
                                                 {"handler", "__CHANNEL__:+17"},
                                                 {"id", "a"},
                                                 {"accelerator", "Ctrl+K"},
                                                 {"enabled", nullptr}});
  ASSERT_TRUE(record);
  const auto& check_record = std::get<CheckRecord>(record.value().form);
  EXPECT_TRUE(check_record.checked);
  EXPECT_EQ(check_record.fields.handler->channel, 17u);
  EXPECT_EQ(check_record.fields.id, "a");
  EXPECT_EQ(check_record.fields.text, "A");
  EXPECT_EQ(check_record.fields.accelerator, "Ctrl+K");
  EXPECT_FALSE(check_record.fields.enabled);

  // A submenu's items are read one by one as elements of their own and keep their order;
  // "Separator" is accepted in its plain string form.
  const auto nested = ItemRecord::from_argument(
      {{"text", "S"}, {"items", {{{"text", "x"}}, {{"item", "Separator"}}}}});
  ASSERT_TRUE(nested);
  const auto& items = std::get<SubmenuRecord>(nested.value().form).items;
  ASSERT_EQ(items.size(), 2u);
  // The index is compared with plain's enumerator value, which relies on the same order rule as
  // form_of.
  EXPECT_EQ(items[0].form.index(), std::size_t{plain});
  EXPECT_EQ(std::get<PredefinedRecord>(items[1].form).item.item,
            orvel::menu_model::Predefined::separator);
}

// What reading `value` as a T fails with ("read" when it does not fail).
template <class T>
std::string failure_of(const json& value) {
  // The result converts to true when the read succeeded; only then is there no error message to
  // return.
  auto read = T::from_argument(value);
  return read ? "read" : read.error().message;
}

TEST(MenuRecords, ArgumentsReadAsTheJsonReaderReadsThem) {
  // Each pair holds what the reader gave and the exact text expected; "read" means the value was
  // accepted.
  const std::pair<std::string, std::string> cases[] = {
      {failure_of<KindArgument>("Menus"),
       "unknown variant `Menus`, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, "
       "`Check`, `Icon`"},
      {failure_of<KindArgument>({{"Submenu", nullptr}}), "read"},
      {failure_of<ItemReference>({1, "Menu", 2}), "invalid length 3, expected a tuple of size 2"},
      {failure_of<ItemReference>({{"rid", 1}}), "invalid type: map, expected a tuple of size 2"},
      {failure_of<ItemPosition>(-1), "invalid value: integer `-1`, expected usize"},
      {failure_of<ItemPosition>("1"), "invalid type: string \"1\", expected usize"},
      {failure_of<MenuIcon>(true), "data did not match any variant of untagged enum Icon"},
      {failure_of<MenuIcon>({1, 256}), "data did not match any variant of untagged enum Icon"},
      {failure_of<MenuIcon>(json::array()), "read"},  // raw bytes: refused when applied
      {failure_of<PositionArgument>({{"Physical", {{"x", 1.5}, {"y", 2}}}}),
       "invalid type: floating point `1.5`, expected i32"},
      {failure_of<PositionArgument>({{"Physical", {{"x", 1}}}}), "missing field `y`"},
      {failure_of<PositionArgument>("Logical"),
       "invalid type: unit variant, expected newtype variant"},
      {failure_of<PredefinedValue>({{"Copy", 1}}), "invalid type: integer `1`, expected unit"},
      {failure_of<PredefinedValue>("About"),
       "invalid type: unit variant, expected newtype variant"},
      {failure_of<PredefinedValue>({{"About", {{"authors", "me"}}}}),
       "invalid type: string \"me\", expected a sequence"},
      {failure_of<NewOptions>({{"checked", "yes"}}),
       "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);

  // A Logical position keeps a fractional x of 1.5, whereas the Physical form above refuses 1.5 as
  // not an i32.
  const auto logical = PositionArgument::from_argument({{"Logical", {{"x", 1.5}, {"y", 2}}}});
  ASSERT_TRUE(logical);
  EXPECT_EQ(logical.value().position.unit, support::PixelUnit::logical);
  EXPECT_EQ(logical.value().position.x, 1.5);
}

}  // namespace
}  // namespace orvel::sets::menu
