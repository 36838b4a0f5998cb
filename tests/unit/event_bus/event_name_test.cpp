/*
 * Checks event names and event targets read from JSON arguments. is_valid_event_name accepts
 * letters and numbers of any script plus four marks. EventName::from_argument checks the JSON type
 * first, then that rule. EventTarget::from_argument reads an object tagged by its kind member, and
 * to_json writes a target back with the kind first.
 */
#include "event_bus/event_name.h"

#include <gtest/gtest.h>

#include "event_bus/event_target.h"

namespace orvel::event_bus {
namespace {

using nlohmann::json;

TEST(EventName, LettersAndDigitsOfEveryScriptAndFourMarksPass) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"", true},
      {"a/b:c_d-e", true},
      {"wevra://drag-drop", true},
      {"\xC3\xA9v\xC3\xA9nement", true},   // événement
      {"\xE4\xBA\x8B\xE4\xBB\xB6", true},  // 事件
      {"\xD9\xA3", true},                  // Arabic-Indic digit three
      {"\xE2\x85\xA7", true},              // Roman numeral eight (a letter number)
      {"\xC2\xBD", true},                  // one half (another number)
      {"a b", false},
      {"a.b", false},
      {"a'b", false},
      {"a\"b", false},
      {"a\\b", false},
      {"\xF0\x9F\x98\x80", false},  // an emoji
      {"a\xE2\x80\xA8"
       "b",
       false},               // a line separator
      {"e\xCC\x81", false},  // a combining accent is neither letter nor digit
      {"a\xFF", false},      // not UTF-8
  };
  // The name is streamed so a failing case shows which text was judged wrongly.
  for (const auto& c : cases) EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
}

TEST(EventName, ArgumentFailures) {
  // A string that breaks the name rule gets the rule's message; a non-string fails on its type
  // before the rule is applied.
  EXPECT_EQ(EventName::from_argument(json("a.b")).error().message,
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  EXPECT_EQ(EventName::from_argument(json(5)).error().message,
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(EventName::from_argument(json("ok")).value().text(), "ok");
}

// A label is ignored for Any and App, which read back with an empty label, and unknown members
// such as extra are skipped.
TEST(EventTarget, ReadsTheSixKindsAndIgnoresOtherKeys) {
  const struct {
    json value;
    EventTarget target;
  } cases[] = {
      {{{"kind", "Any"}, {"label", "ignored"}}, {TargetKind::any, ""}},
      {{{"kind", "AnyLabel"}, {"label", "main"}, {"extra", 1}}, {TargetKind::any_label, "main"}},
      {{{"kind", "App"}}, {TargetKind::app, ""}},
      {{{"kind", "Window"}, {"label", "main"}}, {TargetKind::window, "main"}},
      {{{"kind", "Webview"}, {"label", ""}}, {TargetKind::webview, ""}},
      {{{"kind", "WebviewWindow"}, {"label", "x"}}, {TargetKind::webview_window, "x"}},
  };
  for (const auto& c : cases) {
    const auto read = EventTarget::from_argument(c.value);
    ASSERT_TRUE(read.ok()) << c.value.dump() << ": " << read.error().message;
    EXPECT_EQ(read.value(), c.target) << c.value.dump();
  }
}

// Kind names are case-sensitive, a label-bearing kind without a label is refused, and a bare
// string is not a tagged object. Each message is compared whole.
TEST(EventTarget, ShapeFailuresAreTheReadersMessages) {
  const struct {
    json value;
    std::string message;
  } cases[] = {
      {json::object(), "missing field `kind`"},
      {{{"label", "main"}}, "missing field `kind`"},
      {{{"kind", "any"}},
       "unknown variant `any`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
       "`WebviewWindow`"},
      {{{"kind", "Window"}}, "missing field `label`"},
      {{{"kind", "AnyLabel"}, {"label", nullptr}}, "invalid type: null, expected a string"},
      {{{"kind", "Webview"}, {"label", 5}}, "invalid type: integer `5`, expected a string"},
      {{{"kind", 1}}, "invalid type: integer `1`, expected variant identifier"},
      {json("Any"), "invalid type: string \"Any\", expected internally tagged enum EventTarget"},
  };
  for (const auto& c : cases) {
    const auto read = EventTarget::from_argument(c.value);
    ASSERT_FALSE(read.ok()) << c.value.dump();
    EXPECT_EQ(read.error().message, c.message);
  }
}

TEST(EventTarget, WritesKindFirstAndALabelOnlyWhereItBelongs) {
  // Kinds that carry no label are written with the kind member alone.
  EXPECT_EQ(EventTarget::any().to_json(), R"({"kind":"Any"})");
  EXPECT_EQ((EventTarget{TargetKind::app, ""}).to_json(), R"({"kind":"App"})");
  // The double quote inside the label is escaped with a backslash, and the rest of the label is
  // written as given.
  EXPECT_EQ(EventTarget::any_label("a\"b</script>").to_json(),
            R"({"kind":"AnyLabel","label":"a\"b</script>"})");
}

}  // namespace
}  // namespace orvel::event_bus
