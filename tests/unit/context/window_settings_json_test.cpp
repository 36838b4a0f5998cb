/*
 * Drives window_settings_from_json through JSON text and through ready-made nlohmann::json values,
 * comparing each result with a WindowSettings built from defaults plus named changes. The table
 * kSamples holds one non-default value per field, in the same order as kWindowSettingsKeys. It
 * feeds two tests: one reads each field alone under its main key and every alias, the other joins
 * all samples into one object and one positional array. Further tables pin down value rules (case
 * folding, page kinds, colour and enum forms) and exact error messages, including those for
 * duplicate and unknown keys.
 */
#include "context/window_settings_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace orvel::context {
namespace {

using Apply = void (*)(WindowSettings&);

// Expected URLs go through the same parser as the reader, so normalisation such as a lower-cased
// scheme or an added trailing slash also appears in the expectation.
support::Url url(std::string_view text) {
  return support::Url::parse(text).value();
}

// Wrapping the text in a string_view selects the text form of window_settings_from_json. Later
// tests pass nlohmann::json values to the other form.
support::Result<WindowSettings> read(const std::string& text) {
  return window_settings_from_json(std::string_view(text));
}

// Starting from a default-constructed record and applying one change means an expectation differs
// from the defaults only in the fields the change touches.
WindowSettings defaults_with(Apply apply) {
  WindowSettings settings;
  apply(settings);
  return settings;
}

// One value other than the default for every field, in field order. Values of one type differ
// from field to field, so that a key read into the wrong field shows.
struct Sample {
  // The main key, spelled exactly as in kWindowSettingsKeys at the same index.
  std::string_view key;
  // The value as JSON text, pasted verbatim after the key or into the array.
  std::string_view value;
  // Sets on a default record the field this value should produce.
  Apply apply;
};
// Order matters: the first test checks each key against the key table at the same index. The array
// form relies on this order being the reader's positional order.
const Sample kSamples[] = {
    {"label", R"("second")", [](WindowSettings& s) { s.label = "second"; }},
    {"create", "false", [](WindowSettings& s) { s.create = false; }},
    {"url", R"("https://example.com/start")",
     [](WindowSettings& s) { s.url = ExternalPage{url("https://example.com/start")}; }},
    {"userAgent", R"("agent/1")", [](WindowSettings& s) { s.user_agent = "agent/1"; }},
    {"dragDropEnabled", "false", [](WindowSettings& s) { s.drag_drop_enabled = false; }},
    {"center", "true", [](WindowSettings& s) { s.center = true; }},
    {"x", "10", [](WindowSettings& s) { s.x = 10; }},
    {"y", "20.5", [](WindowSettings& s) { s.y = 20.5; }},
    {"width", "1024", [](WindowSettings& s) { s.width = 1024; }},
    {"height", "768", [](WindowSettings& s) { s.height = 768; }},
    {"minWidth", "100", [](WindowSettings& s) { s.min_width = 100; }},
    {"minHeight", "200", [](WindowSettings& s) { s.min_height = 200; }},
    {"maxWidth", "3000", [](WindowSettings& s) { s.max_width = 3000; }},
    {"maxHeight", "2000", [](WindowSettings& s) { s.max_height = 2000; }},
    {"preventOverflow", R"({"width":8,"height":9})",
     [](WindowSettings& s) {
       // Width and height of the margin, matching the JSON members width 8 and height 9.
       s.prevent_overflow = OverflowMargin{8, 9};
     }},
    {"resizable", "false", [](WindowSettings& s) { s.resizable = false; }},
    {"maximizable", "false", [](WindowSettings& s) { s.maximizable = false; }},
    {"minimizable", "false", [](WindowSettings& s) { s.minimizable = false; }},
    {"closable", "false", [](WindowSettings& s) { s.closable = false; }},
    {"title", R"("Second")", [](WindowSettings& s) { s.title = "Second"; }},
    {"fullscreen", "true", [](WindowSettings& s) { s.fullscreen = true; }},
    {"focus", "false", [](WindowSettings& s) { s.focus = false; }},
    {"focusable", "false", [](WindowSettings& s) { s.focusable = false; }},
    {"transparent", "true", [](WindowSettings& s) { s.transparent = true; }},
    {"maximized", "true", [](WindowSettings& s) { s.maximized = true; }},
    {"visible", "false", [](WindowSettings& s) { s.visible = false; }},
    {"decorations", "false", [](WindowSettings& s) { s.decorations = false; }},
    {"alwaysOnBottom", "true", [](WindowSettings& s) { s.always_on_bottom = true; }},
    {"alwaysOnTop", "true", [](WindowSettings& s) { s.always_on_top = true; }},
    {"visibleOnAllWorkspaces", "true",
     [](WindowSettings& s) { s.visible_on_all_workspaces = true; }},
    {"contentProtected", "true", [](WindowSettings& s) { s.content_protected = true; }},
    {"skipTaskbar", "true", [](WindowSettings& s) { s.skip_taskbar = true; }},
    {"windowClassname", R"("orvel-class")",
     [](WindowSettings& s) { s.window_classname = "orvel-class"; }},
    {"theme", R"("dark")", [](WindowSettings& s) { s.theme = Theme::dark; }},
    {"titleBarStyle", R"("transparent")",
     [](WindowSettings& s) { s.title_bar_style = TitleBarStyle::transparent; }},
    {"trafficLightPosition", R"({"x":1,"y":2})",
     [](WindowSettings& s) {
       // The JSON object's x and y become the point's two coordinates.
       s.traffic_light_position = support::LogicalPoint{1, 2};
     }},
    {"hiddenTitle", "true", [](WindowSettings& s) { s.hidden_title = true; }},
    {"acceptFirstMouse", "true", [](WindowSettings& s) { s.accept_first_mouse = true; }},
    {"tabbingIdentifier", R"("tabs")", [](WindowSettings& s) { s.tabbing_identifier = "tabs"; }},
    {"additionalBrowserArgs", R"("--flag")",
     [](WindowSettings& s) { s.additional_browser_args = "--flag"; }},
    {"shadow", "false", [](WindowSettings& s) { s.shadow = false; }},
    {"windowEffects",
     R"({"effects":["mica","fullScreenUI","acrylic"],"state":"inactive","radius":4.5,"color":[1,2,3]})",
     [](WindowSettings& s) {
       // Positional fields: the effect list, the state, the radius and the colour. The
       // three-component JSON colour [1,2,3] gains an opaque alpha of 255.
       s.window_effects =
           WindowEffects{{WindowEffect::mica, WindowEffect::full_screen_ui, WindowEffect::acrylic},
                         WindowEffectState::inactive,
                         4.5,
                         Color{1, 2, 3, 255}};
     }},
    {"incognito", "true", [](WindowSettings& s) { s.incognito = true; }},
    {"parent", R"("owner")", [](WindowSettings& s) { s.parent = "owner"; }},
    {"proxyUrl", R"("http://127.0.0.1:8080")",
     [](WindowSettings& s) { s.proxy_url = url("http://127.0.0.1:8080"); }},
    {"zoomHotkeysEnabled", "true", [](WindowSettings& s) { s.zoom_hotkeys_enabled = true; }},
    {"browserExtensionsEnabled", "true",
     [](WindowSettings& s) { s.browser_extensions_enabled = true; }},
    {"useHttpsScheme", "true", [](WindowSettings& s) { s.use_https_scheme = true; }},
    {"devtools", "false", [](WindowSettings& s) { s.devtools = false; }},
    {"backgroundColor", R"("#102030")",
     [](WindowSettings& s) {
       // Each pair of hex digits in "#102030" gives one component: 0x10, 0x20, 0x30. Alpha
       // defaults to opaque.
       s.background_color = Color{0x10, 0x20, 0x30, 255};
     }},
    {"backgroundThrottling", R"("suspend")",
     [](WindowSettings& s) { s.background_throttling = BackgroundThrottling::suspend; }},
    {"javascriptDisabled", "true", [](WindowSettings& s) { s.javascript_disabled = true; }},
    {"allowLinkPreview", "false", [](WindowSettings& s) { s.allow_link_preview = false; }},
    {"disableInputAccessoryView", "true",
     [](WindowSettings& s) { s.disable_input_accessory_view = true; }},
    {"dataDirectory", R"("/data/dir")", [](WindowSettings& s) { s.data_directory = "/data/dir"; }},
    {"dataStoreIdentifier", "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]",
     [](WindowSettings& s) {
       // Exactly 16 bytes; the failure table shows that three elements are refused.
       s.data_store_identifier = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255}};
     }},
    {"scrollBarStyle", R"("fluentOverlay")",
     [](WindowSettings& s) { s.scroll_bar_style = ScrollBarStyle::fluent_overlay; }},
    {"activityName", R"("activity")", [](WindowSettings& s) { s.activity_name = "activity"; }},
    {"createdByActivityName", R"("creator")",
     [](WindowSettings& s) { s.created_by_activity_name = "creator"; }},
    {"requestedBySceneIdentifier", R"("scene")",
     [](WindowSettings& s) { s.requested_by_scene_identifier = "scene"; }},
    {"generalAutofillEnabled", "false",
     [](WindowSettings& s) { s.general_autofill_enabled = false; }},
};
// Ties the sample count to the key table at compile time, so a field added to the table without a
// sample stops the build.
static_assert(std::size(kSamples) == kWindowSettingsKeys.size());

// For each field, reading a one-key object must change that field and no other, under every
// spelling.
TEST(WindowSettingsJson, EveryKeyAndAliasSetsItsOwnField) {
  for (std::size_t i = 0; i < std::size(kSamples); ++i) {
    const Sample& sample = kSamples[i];
    ASSERT_EQ(sample.key, kWindowSettingsKeys[i].key);
    const WindowSettings expected = defaults_with(sample.apply);
    // Guards the table itself: a sample equal to the default would let a reader that ignores the
    // key pass unnoticed.
    ASSERT_NE(expected, WindowSettings{}) << sample.key;
    // Each entry has two alias slots; an empty slot means the key has fewer aliases.
    for (const std::string_view name :
         {sample.key, kWindowSettingsKeys[i].aliases[0], kWindowSettingsKeys[i].aliases[1]}) {
      if (name.empty()) continue;
      // For example, the minWidth sample under its alias yields {"min-width":100}.
      const auto settings =
          read("{\"" + std::string(name) + "\":" + std::string(sample.value) + "}");
      // The streamed message, and so the call to error(), is evaluated only when the assertion
      // fails, that is, when the result holds an error.
      ASSERT_TRUE(settings.ok()) << name << ": " << settings.error().message;
      EXPECT_EQ(settings.value(), expected) << name;
    }
  }
}

TEST(WindowSettingsJson, AllFieldsAsObjectAndAsArray) {
  WindowSettings expected;
  std::string object = "{";
  std::string array = "[";
  // Changes accumulate on one record while the same values are appended to both texts, so both
  // forms must give that one record.
  for (const Sample& sample : kSamples) {
    sample.apply(expected);
    // The object text holds only "{" until the first entry is added, so a comma goes before every
    // entry but the first. The array shares the test because both grow in step.
    if (object.size() > 1) {
      object += ",";
      array += ",";
    }
    object += "\"" + std::string(sample.key) + "\":" + std::string(sample.value);
    // The array form carries no keys: the i-th element is read into the i-th field.
    array += sample.value;
  }
  for (const std::string& text : {object + "}", array + "]"}) {
    const auto settings = read(text);
    ASSERT_TRUE(settings.ok()) << settings.error().message;
    EXPECT_EQ(settings.value(), expected) << text;
  }

  // Values left out at the end of the array take their defaults, as missing keys do.
  const auto prefix = read(R"(["second", false])");
  // A two-element array fills label and create; every later field keeps its default.
  ASSERT_TRUE(prefix.ok()) << prefix.error().message;
  EXPECT_EQ(prefix.value(), defaults_with([](WindowSettings& s) {
              s.label = "second";
              s.create = false;
            }));
  const auto empty = read("[]");
  ASSERT_TRUE(empty.ok());
  // An empty array reads the same as an empty object: all defaults.
  EXPECT_EQ(empty.value(), WindowSettings{});
}

TEST(WindowSettingsJson, MainWindowRoundTrip) {
  // The text lists exactly the fields main_window_settings sets. The string "index.html" has no
  // scheme, so it reads as an app page.
  const auto main = read(R"({"label":"main","create":true,"url":"index.html","title":"Orvel",
      "width":1280,"height":800,"minWidth":960,"minHeight":640})");
  ASSERT_TRUE(main.ok()) << main.error().message;
  EXPECT_EQ(main.value(), main_window_settings());

  const auto empty = read("{}");
  ASSERT_TRUE(empty.ok());
  // Defaults: label "main" and an 800 by 600 size, matching WindowSettings{} as a whole.
  EXPECT_EQ(empty->label, "main");
  EXPECT_EQ(empty->width, 800);
  EXPECT_EQ(empty->height, 600);
  EXPECT_EQ(empty.value(), WindowSettings{});
}

TEST(WindowSettingsJson, ValueRules) {
  struct Case {
    const char* text;
    Apply apply;
  };
  // Each case pairs a JSON text with its change from the defaults. An empty change means the value
  // reads as the default.
  const Case cases[] = {
      // Theme and title-bar style: compared in lower case; an unknown text is the default look.
      {R"({"theme":"DARK"})", [](WindowSettings& s) { s.theme = Theme::dark; }},
      {R"({"theme":"DAR\u212A"})", [](WindowSettings& s) { s.theme = Theme::dark; }},  // KELVIN
      {R"({"theme":"blue"})", [](WindowSettings& s) { s.theme = Theme::light; }},
      {R"({"theme":null})", [](WindowSettings&) {}},
      {R"({"titleBarStyle":"Overlay"})",
       [](WindowSettings& s) { s.title_bar_style = TitleBarStyle::overlay; }},
      {R"({"titleBarStyle":"TRANSPARENT"})",
       [](WindowSettings& s) { s.title_bar_style = TitleBarStyle::transparent; }},
      {R"({"titleBarStyle":"hidden"})", [](WindowSettings&) {}},
      // Pages: web URLs are external, other schemes custom, anything else a path of the app.
      {R"({"url":"HTTP://Example.com"})",
       [](WindowSettings& s) { s.url = ExternalPage{url("http://example.com/")}; }},
      {R"({"url":"foo://x/y"})",
       [](WindowSettings& s) { s.url = CustomProtocolPage{url("foo://x/y")}; }},
      {R"j({"url":"javascript:alert(1)"})j",
       [](WindowSettings& s) { s.url = CustomProtocolPage{url("javascript:alert(1)")}; }},
      {R"({"url":"sub/p.html"})", [](WindowSettings& s) { s.url = AppPage{"sub/p.html"}; }},
      {R"({"url":"/p.html"})", [](WindowSettings& s) { s.url = AppPage{"/p.html"}; }},
      // Unit enumerations: a name, or a map from the name to null.
      {R"({"background-throttling":{"throttle":null}})",
       [](WindowSettings& s) { s.background_throttling = BackgroundThrottling::throttle; }},
      {R"({"backgroundThrottling":"disabled"})",
       [](WindowSettings& s) { s.background_throttling = BackgroundThrottling::disabled; }},
      {R"({"scrollBarStyle":{"default":null}})", [](WindowSettings&) {}},
      {R"({"windowEffects":{"effects":[{"blur":null}],"state":null}})",
       [](WindowSettings& s) {
         // A one-key map with a null value is accepted for an effect inside the list. A null state
         // leaves the state empty, and the absent radius and colour stay empty too.
         s.window_effects = WindowEffects{{WindowEffect::blur}, {}, {}, {}};
       }},
      // Overflow: a boolean or a margin; null is absent.
      {R"({"preventOverflow":true})", [](WindowSettings& s) { s.prevent_overflow = true; }},
      {R"({"preventOverflow":false})", [](WindowSettings& s) { s.prevent_overflow = false; }},
      {R"({"preventOverflow":null})", [](WindowSettings&) {}},
      // Colours: hex text (short digits doubled), 3 or 4 components, or a map; alpha opaque.
      {R"({"backgroundColor":"#fff"})",
       [](WindowSettings& s) {
         // Short form: each digit is doubled, so f becomes ff, which is 255.
         s.background_color = Color{255, 255, 255, 255};
       }},
      {R"({"backgroundColor":"#a1C"})",
       [](WindowSettings& s) {
         // Hex digits are read in either case: a becomes aa, 1 becomes 11 and C becomes cc.
         s.background_color = Color{0xaa, 0x11, 0xcc, 255};
       }},
      {R"({"backgroundColor":"#0a0B0c"})",
       [](WindowSettings& s) {
         // Six digits: one pair per component, 0a, 0B and 0c, giving 10, 11 and 12.
         s.background_color = Color{10, 11, 12, 255};
       }},
      {R"({"backgroundColor":"#01020304"})",
       [](WindowSettings& s) {
         // Eight digits: the last pair 04 is alpha rather than opaque.
         s.background_color = Color{1, 2, 3, 4};
       }},
      {R"({"backgroundColor":[1,2,3,4]})",
       [](WindowSettings& s) {
         s.background_color = Color{1, 2, 3, 4};
       }},
      {R"({"backgroundColor":{"red":1,"green":2,"blue":3,"alpha":4}})",
       [](WindowSettings& s) {
         s.background_color = Color{1, 2, 3, 4};
       }},
      {R"({"backgroundColor":{"red":1,"green":2,"blue":3}})",
       [](WindowSettings& s) {
         // A map without alpha falls back to 255, as the three-digit and three-component forms do.
         s.background_color = Color{1, 2, 3, 255};
       }},
      // A position needs both coordinates; the record keeps what it is given.
      {R"({"x":5})", [](WindowSettings& s) { s.x = 5; }},
      {R"({"width":1e3,"minWidth":null})", [](WindowSettings& s) { s.width = 1000; }},
  };
  // Each text is read on its own, so one case's change cannot leak into the next expectation.
  for (const Case& c : cases) {
    const auto settings = read(c.text);
    ASSERT_TRUE(settings.ok()) << c.text << ": " << settings.error().message;
    EXPECT_EQ(settings.value(), defaults_with(c.apply)) << c.text;
  }
}

TEST(WindowSettingsJson, Failures) {
  struct Case {
    const char* text;
    const char* error;
    bool whole = true;  // false: the message begins with `error`
  };
  // The column in a duplicate message points at the closing quote of the second key, character 18
  // in {"width":1,"width":2} and 26 in the min-width case. A duplicate is named by its main key
  // whatever spelling repeats it. The array of 62 nulls is one element longer than the 61 fields.
  const Case cases[] = {
      // Keys: case-sensitive, once per field whatever the spelling.
      {R"({"Label":"x"})", "unknown field `Label`, expected one of `label`, ", false},
      {R"({"minWidth":1,"min-width":2})", "duplicate field `minWidth`"},
      {R"({"disable_input_accessory_view":true,"disableInputAccessoryView":false})",
       "duplicate field `disableInputAccessoryView`"},
      {R"({"width":1,"width":2})", "duplicate field `width` at line 1 column 18"},
      {R"({"min-width":1,"min-width":2})", "duplicate field `minWidth` at line 1 column 26"},
      {R"({"trafficLightPosition":{"x":1,"x":2}})", "duplicate field `x` at line 1", false},
      {"{", "EOF while parsing an object", false},
      // Shapes.
      {"5", "invalid type: integer `5`, expected struct WindowSettings"},
      {R"({"title":5})", "invalid type: integer `5`, expected a string"},
      {R"({"width":"wide"})", R"(invalid type: string "wide", expected f64)"},
      {R"({"resizable":null})", "invalid type: null, expected a boolean"},
      {R"({"url":["index.html"]})", "invalid type: sequence, expected a string"},
      {R"({"theme":1})", "invalid type: integer `1`, expected a string"},
      {"[5]", "invalid type: integer `5`, expected a string"},
      {"[null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,"
       "null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,"
       "null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,"
       "null,null,null,null,null,null,null,null]",
       "invalid length 62, expected fewer elements in array"},
      // Overflow: nothing but a boolean or a whole margin.
      {R"({"preventOverflow":"x"})", "data did not match any variant of untagged enum", false},
      {R"({"preventOverflow":{"width":1}})", "data did not match any variant of untagged enum",
       false},
      {R"({"preventOverflow":{"width":-1,"height":1}})",
       "data did not match any variant of untagged enum", false},
      {R"({"preventOverflow":{"width":1,"height":1,"depth":1}})",
       "data did not match any variant of untagged enum", false},
      // Colours.
      {R"({"backgroundColor":"#ffff"})",
       "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or "
       "#ffffffff"},
      {R"({"backgroundColor":"#"})", "Invalid hex color length", false},
      {R"({"backgroundColor":"#fffffff"})", "Invalid hex color length", false},
      {R"({"backgroundColor":"fff"})",
       R"(invalid value: string "fff", expected a hex color starting with `#`)"},
      {R"({"backgroundColor":"#ggg"})",
       R"(invalid value: string "#ggg", expected hexadecimal digits after `#`)"},
      {R"({"backgroundColor":[1,2]})", "invalid length 2, expected 3 or 4 color components"},
      {R"({"backgroundColor":[256,0,0]})", "invalid value: integer `256`, expected u8"},
      {R"({"backgroundColor":[-1,0,0]})", "invalid value: integer `-1`, expected u8"},
      {R"({"backgroundColor":[1.5,0,0]})", "invalid type: floating point `1.5`, expected u8"},
      {R"({"backgroundColor":{"red":1,"green":2}})", "missing field `blue`"},
      {R"({"backgroundColor":true})", "invalid type: boolean `true`, expected a hex color", false},
      // Unit enumerations.
      {R"({"backgroundThrottling":"fast"})",
       "unknown variant `fast`, expected one of `disabled`, `suspend`, `throttle`"},
      {R"({"backgroundThrottling":{"suspend":null,"throttle":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"backgroundThrottling":{"suspend":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"backgroundThrottling":5})", "invalid type: integer `5`, expected string or map"},
      {R"({"scrollBarStyle":"overlay"})",
       "unknown variant `overlay`, expected `default` or `fluentOverlay`"},
      {R"({"scrollBarStyle":null})", "invalid type: null, expected string or map"},
      // Records.
      {R"({"windowEffects":{"effects":["glass"]}})",
       "unknown variant `glass`, expected one of `appearanceBased`, `light`, `dark`, ", false},
      {R"({"windowEffects":{}})", "missing field `effects`"},
      {R"({"windowEffects":{"effects":[],"blur":1}})",
       "unknown field `blur`, expected one of `effects`, `state`, `radius`, `color`"},
      {R"({"windowEffects":{"effects":[],"state":"focused"}})",
       "unknown variant `focused`, expected one of `followsWindowActiveState`, `active`, "
       "`inactive`"},
      {R"({"windowEffects":"mica"})",
       R"(invalid type: string "mica", expected struct WindowEffects)"},
      {R"({"trafficLightPosition":{"x":1}})", "missing field `y`"},
      {R"({"trafficLightPosition":{"x":1,"y":2,"z":3}})", "unknown field `z`, expected `x` or `y`"},
      {R"({"dataStoreIdentifier":[1,2,3]})", "invalid length 3, expected an array of length 16"},
      {R"({"proxyUrl":"not a url"})",
       R"(invalid value: string "not a url", expected relative URL without a base)"},
  };
  // Cases marked as not whole are compared by prefix only, because their full text, such as the
  // list of every key, is long.
  for (const Case& c : cases) {
    const auto settings = read(c.text);
    ASSERT_FALSE(settings.ok()) << c.text;
    const std::string& message = settings.error().message;
    if (c.whole) {
      EXPECT_EQ(message, c.error) << c.text;
    } else {
      // The actual message is streamed so a mismatch shows what the reader produced.
      EXPECT_TRUE(message.starts_with(c.error)) << c.text << ": " << message;
    }
  }
}

TEST(WindowSettingsJson, UnknownFieldListsEveryKeyWithItsAliases) {
  // The first key is valid, so the error comes from bogus, the second key.
  const auto settings = read(R"({"create":true,"bogus":1})");
  ASSERT_FALSE(settings.ok());
  const std::string& message = settings.error().message;
  // The list follows table order, with each key followed directly by its aliases.
  EXPECT_TRUE(message.starts_with(
      "unknown field `bogus`, expected one of `label`, `create`, `url`, `userAgent`, "
      "`user-agent`, `dragDropEnabled`, `drag-drop-enabled`, `center`, `x`, "))
      << message;
  // windowClassname has no alias, so theme follows it directly.
  EXPECT_NE(message.find("`windowClassname`, `theme`, `titleBarStyle`, `title-bar-style`, "),
            std::string::npos);
  // This key is the one that carries both a kebab-case and a snake_case alias.
  EXPECT_NE(message.find("`disableInputAccessoryView`, `disable-input-accessory-view`, "
                         "`disable_input_accessory_view`, `dataDirectory`, "),
            std::string::npos);
  // The list ends with the last key's alias and no trailing separator.
  EXPECT_TRUE(message.ends_with("`generalAutofillEnabled`, `general-autofill-enabled`")) << message;
  // The key asked for and the 61 keys with their 36 aliases, each between two backticks.
  EXPECT_EQ(std::count(message.begin(), message.end(), '`'), 2 * (1 + 61 + 36));
}

TEST(WindowSettingsJson, ValueAlreadyReadStillRefusesTwoSpellings) {
  // A value built in code has already been parsed, so the two spellings of one field are both
  // present as separate members. The reader still refuses them, and its message has no line or
  // column because there is no text.
  const nlohmann::json twice = {{"maxHeight", 1}, {"max-height", 2}};
  const auto settings = window_settings_from_json(twice);
  ASSERT_FALSE(settings.ok());
  EXPECT_EQ(settings.error().message, "duplicate field `maxHeight`");

  // The alias alone is accepted and fills max_height, while the other key is read normally.
  const nlohmann::json once = {{"max-height", 2}, {"label", "other"}};
  const auto read_once = window_settings_from_json(once);
  ASSERT_TRUE(read_once.ok()) << read_once.error().message;
  EXPECT_EQ(read_once->max_height, 2);
  EXPECT_EQ(read_once->label, "other");
}

// A value made in code holds its whole numbers as signed integers where the text reader gives
// unsigned ones; both read alike.
TEST(WindowSettingsJson, ValueMadeInCodeReadsWholeNumbersAsTheTextDoes) {
  // Brace lists build a three-element array for the colour and an object for the margin, holding
  // signed integers.
  const nlohmann::json value = {{"backgroundColor", {1, 2, 3}},
                                {"preventOverflow", {{"width", 8}, {"height", 9}}}};
  const auto settings = window_settings_from_json(value);
  ASSERT_TRUE(settings.ok()) << settings.error().message;
  EXPECT_EQ(
      settings.value(),
      read(R"({"backgroundColor":[1,2,3],"preventOverflow":{"width":8,"height":9}})").value());

  // A negative signed integer is refused with the same message the text reader gives for -1.
  const auto negative = window_settings_from_json(nlohmann::json{{"backgroundColor", {-1, 2, 3}}});
  ASSERT_FALSE(negative.ok());
  EXPECT_EQ(negative.error().message, "invalid value: integer `-1`, expected u8");
}

}  // namespace
}  // namespace orvel::context
