/*
 * Turns a JSON value or JSON text into WindowSettings, failing with the first fault it meets. Each
 * field type has its own `read_as` overload, picked by an empty `Tag<T>`. `assign<Member>`
 * connects one WindowSettings member to the reader for that member's type. `kFields` lists those
 * readers in the order of `kWindowSettingsKeys`, and a compile-time check holds the two tables
 * together. An object is handled in two passes: every key or alias is first resolved to a field
 * slot, and unknown or repeated fields are refused; the values are then read in field order. An
 * array is read by position instead.
 */
#include "context/window_settings_json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ipc/arguments.h"
#include "ipc/record_reader.h"
#include "ipc/variant_reader.h"
#include "support/ascii.h"
#include "support/strict_json.h"

namespace orvel::context {
namespace {

using nlohmann::json;
using support::Result;
using support::Status;

// ---- names of the enumerations, in enumerator order

constexpr std::array<std::string_view, 27> kEffectNames{
    "appearanceBased",
    "light",
    "dark",
    "mediumLight",
    "ultraDark",
    "titlebar",
    "selection",
    "menu",
    "popover",
    "sidebar",
    "headerView",
    "sheet",
    "windowBackground",
    "hudWindow",
    "fullScreenUI",
    "tooltip",
    "contentBackground",
    "underWindowBackground",
    "underPageBackground",
    "mica",
    "micaDark",
    "micaLight",
    "tabbed",
    "tabbedDark",
    "tabbedLight",
    "blur",
    "acrylic",
};
// Enumerator i is named by entry i, so the count must equal the last enumerator plus one. Adding
// an enumerator without adding its name then fails to compile.
static_assert(static_cast<std::size_t>(WindowEffect::acrylic) + 1 == kEffectNames.size());
// Checks one name in the middle of the list. This catches a name that was inserted or dropped
// before that position while the total count still matches.
static_assert(kEffectNames[static_cast<std::size_t>(WindowEffect::full_screen_ui)] ==
              "fullScreenUI");

constexpr std::array<std::string_view, 3> kEffectStateNames{"followsWindowActiveState", "active",
                                                            "inactive"};
static_assert(static_cast<std::size_t>(WindowEffectState::inactive) + 1 ==
              kEffectStateNames.size());

constexpr std::array<std::string_view, 3> kThrottlingNames{"disabled", "suspend", "throttle"};
static_assert(static_cast<std::size_t>(BackgroundThrottling::throttle) + 1 ==
              kThrottlingNames.size());

constexpr std::array<std::string_view, 2> kScrollBarStyleNames{"default", "fluentOverlay"};
static_assert(static_cast<std::size_t>(ScrollBarStyle::fluent_overlay) + 1 ==
              kScrollBarStyleNames.size());

// ---- wording

support::Error fail(std::string message) {
  return support::make_error(std::move(message));
}

support::Error invalid_type(const json& value, std::string_view expected) {
  return fail(ipc::invalid_type(value, expected));
}

support::Error invalid_value(const json& value, std::string_view expected) {
  // For example, a string that is not a URL gives "invalid value: " followed by the value's
  // description, then ", expected " and the given wording.
  return fail("invalid value: " + ipc::unexpected_description(value) + ", expected " +
              std::string(expected));
}

// For example, a 62-element settings array gives "invalid length 62, expected fewer elements in
// array".
support::Error invalid_length(std::size_t length, std::string_view expected) {
  return fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

// ---- the settings keys

std::optional<std::size_t> field_index(std::string_view name) {
  // Scans the table linearly and tests each entry's key before its aliases. The first entry whose
  // key or alias equals `name` gives the index, and that index is also the position in `kFields`.
  for (std::size_t i = 0; i < kWindowSettingsKeys.size(); ++i) {
    const auto& entry = kWindowSettingsKeys[i];
    if (entry.key == name) return i;
    for (const auto alias : entry.aliases) {
      // An empty alias never matches anything, not even a JSON key that is itself empty.
      if (!alias.empty() && alias == name) return i;
    }
  }
  return std::nullopt;
}

// Every key followed by its aliases, in field order.
const std::vector<std::string_view>& accepted_names() {
  // Built once, on the first call. Only the unknown-field message uses it, so the list is not
  // built for input that has no unknown key.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const auto& entry : kWindowSettingsKeys) {
      list.push_back(entry.key);
      for (const auto alias : entry.aliases) {
        // Empty aliases are left out here as well, so the message lists only names that
        // `field_index` can actually match.
        if (!alias.empty()) list.push_back(alias);
      }
    }
    return list;
  }();
  return names;
}

// ---- readers of one value, chosen by the type they produce

template <class T>
struct Tag {};

// `Tag<T>` carries no data. Its only job is to choose an overload by the type to produce, because
// overloads cannot differ by return type alone.
Result<bool> read_as(const json& value, Tag<bool>) {
  return ipc::ArgumentType<bool>::convert(value);
}

Result<double> read_as(const json& value, Tag<double>) {
  return ipc::ArgumentType<double>::convert(value);
}

Result<std::string> read_as(const json& value, Tag<std::string>) {
  return ipc::ArgumentType<std::string>::convert(value);
}

Result<std::uint8_t> read_as(const json& value, Tag<std::uint8_t>) {
  return ipc::unsigned_value<std::uint8_t>(value, "u8");
}

Result<std::uint32_t> read_as(const json& value, Tag<std::uint32_t>) {
  return ipc::unsigned_value<std::uint32_t>(value, "u32");
}

// A unit enumeration: its name as a text, or a map whose single key is the name and whose value
// is null.
Result<BackgroundThrottling> read_as(const json& value, Tag<BackgroundThrottling>) {
  return ipc::read_unit_variant<BackgroundThrottling>(value, kThrottlingNames);
}

Result<ScrollBarStyle> read_as(const json& value, Tag<ScrollBarStyle>) {
  return ipc::read_unit_variant<ScrollBarStyle>(value, kScrollBarStyleNames);
}

Result<WindowEffect> read_as(const json& value, Tag<WindowEffect>) {
  return ipc::read_unit_variant<WindowEffect>(value, kEffectNames);
}

Result<WindowEffectState> read_as(const json& value, Tag<WindowEffectState>) {
  return ipc::read_unit_variant<WindowEffectState>(value, kEffectStateNames);
}

template <class T>
Result<std::optional<T>> read_as(const json& value, Tag<std::optional<T>>) {
  // Null means absent and gives an empty optional. Any other value must read as T, so null for a
  // field that is not optional fails inside the plain T reader.
  if (value.is_null()) return std::optional<T>{};
  auto read = read_as(value, Tag<T>{});
  if (!read.ok()) return std::move(read).error();
  return std::optional<T>(std::move(read).value());
}

template <class T>
Result<std::vector<T>> read_as(const json& value, Tag<std::vector<T>>) {
  // Anything that is not a JSON array is refused, including null and a single bare value.
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<T> items;
  for (const auto& element : value) {
    auto item = read_as(element, Tag<T>{});
    // The first element that fails stops the read and returns that element's own error, with no
    // index attached.
    if (!item.ok()) return std::move(item).error();
    items.push_back(std::move(item).value());
  }
  return items;
}

Result<std::array<std::uint8_t, 16>> read_as(const json& value, Tag<std::array<std::uint8_t, 16>>) {
  constexpr std::string_view kExpected = "an array of length 16";
  // The type is checked before the length, and the length before the elements. A 15-element array
  // therefore gives "invalid length 15, expected an array of length 16", and 300 in any slot gives
  // a u8 range error.
  if (!value.is_array()) return invalid_type(value, kExpected);
  if (value.size() != 16) return invalid_length(value.size(), kExpected);
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = read_as(value[i], Tag<std::uint8_t>{});
    if (!byte.ok()) return std::move(byte).error();
    bytes[i] = byte.value();
  }
  return bytes;
}

// ---- records: their members are refused unless named, and read by the readers above

template <class T>
Result<T> read_value(const json& value) {
  // Wraps the overload set as one plain function per type, so a function pointer can be handed to
  // RecordReader.
  return read_as(value, Tag<T>{});
}

Result<support::LogicalPoint> read_as(const json& value, Tag<support::LogicalPoint>) {
  constexpr std::array<std::string_view, 2> kNames{"x", "y"};
  ipc::RecordReader reader(value, "Position", kNames);
  std::optional<double> x, y;
  // `require` fills the optional. The dereferences below rely on `reader.ok()` meaning both
  // members were stored.
  reader.require("x", x, &read_value<double>);
  reader.require("y", y, &read_value<double>);
  if (!reader.ok()) return reader.error();
  return support::LogicalPoint{*x, *y};
}

Result<OverflowMargin> read_margin(const json& value) {
  constexpr std::array<std::string_view, 2> kNames{"width", "height"};
  ipc::RecordReader reader(value, "OverflowMargin", kNames);
  std::optional<std::uint32_t> width, height;
  // Both margins are read as u32, so a negative or fractional width fails.
  reader.require("width", width, &read_value<std::uint32_t>);
  reader.require("height", height, &read_value<std::uint32_t>);
  if (!reader.ok()) return reader.error();
  return OverflowMargin{*width, *height};
}

// Untagged: whatever is neither a boolean nor a valid margin fails with the one text, without the
// inner reason.
Result<PreventOverflow> read_as(const json& value, Tag<PreventOverflow>) {
  // A boolean becomes the bool alternative directly. Only an object is tried as a margin.
  if (value.is_boolean()) return PreventOverflow{value.get<bool>()};
  if (value.is_object()) {
    // Any error from reading the margin is dropped. A bad margin falls through to the single
    // untagged message below.
    if (auto margin = read_margin(value); margin.ok()) return PreventOverflow{margin.value()};
  }
  return fail("data did not match any variant of untagged enum PreventOverflow");
}

std::optional<std::uint8_t> hex_digit(char c) {
  // Maps a character to its digit value, e.g. 'c' to 12 and 'F' to 15.
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// "#rgb", "#rrggbb" or "#rrggbbaa"; a short form repeats each digit ("#fa0" is "#ffaa00").
Result<Color> read_hex_color(const json& value) {
  // Only `read_as(Color)` calls this, and only after checking `is_string()`. `get_ref` throws on
  // any other JSON type.
  const std::string_view text = value.get_ref<const std::string&>();
  if (!text.starts_with('#')) return invalid_value(value, "a hex color starting with `#`");
  const std::string_view digits = text.substr(1);
  // The length is counted after `#`. A lone "#" and the four-digit "#rgba" both fail here.
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) {
    return fail(
        "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or "
        "#ffffffff");
  }
  // Sized for the longest, 8-digit form. Shorter forms use only their first 3 or 6 slots.
  std::array<std::uint8_t, 8> nibbles{};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto nibble = hex_digit(digits[i]);
    if (!nibble) return invalid_value(value, "hexadecimal digits after `#`");
    nibbles[i] = *nibble;
  }
  const auto component = [&](std::size_t index) -> std::uint8_t {
    // A digit n stands for the byte n*16+n, which is n*17. For example, 'a' (10) becomes 170,
    // which is 0xaa.
    if (digits.size() == 3) return static_cast<std::uint8_t>(nibbles[index] * 17);
    // Component k comes from digits 2k and 2k+1. For example, "#ff8000" gives red 15*16+15 = 255,
    // green 8*16+0 = 128 and blue 0.
    return static_cast<std::uint8_t>(nibbles[2 * index] * 16 + nibbles[2 * index + 1]);
  };
  // Alpha comes only from the 8-digit form. Both "#fff" and "#ffffff" are opaque.
  return Color{component(0), component(1), component(2),
               digits.size() == 8 ? component(3) : std::uint8_t{255}};
}

// Three or four components; alpha defaults to opaque.
Result<Color> read_color_components(const json& value) {
  // `value` is known to be an array here. Two items give "invalid length 2, expected 3 or 4 color
  // components".
  if (value.size() != 3 && value.size() != 4) {
    return invalid_length(value.size(), "3 or 4 color components");
  }
  // Alpha is preset to 255, so a three-item array such as [255, 0, 0] stays opaque.
  std::array<std::uint8_t, 4> parts{0, 0, 0, 255};
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto part = read_as(value[i], Tag<std::uint8_t>{});
    if (!part.ok()) return std::move(part).error();
    parts[i] = part.value();
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

Result<Color> read_color_map(const json& value) {
  constexpr std::array<std::string_view, 4> kNames{"red", "green", "blue", "alpha"};
  ipc::RecordReader reader(value, "Color", kNames);
  std::optional<std::uint8_t> red, green, blue;
  Color color;  // opaque unless "alpha" says otherwise
  reader.require("red", red, &read_value<std::uint8_t>);
  reader.require("green", green, &read_value<std::uint8_t>);
  reader.require("blue", blue, &read_value<std::uint8_t>);
  // `read` is optional, unlike `require`. When "alpha" is missing, `color.alpha` keeps its
  // default.
  reader.read("alpha", color.alpha, &read_value<std::uint8_t>);
  if (!reader.ok()) return reader.error();
  color.red = *red;
  color.green = *green;
  color.blue = *blue;
  return color;
}

// The JSON type alone picks the form. Numbers, booleans and null fall through to the type error.
Result<Color> read_as(const json& value, Tag<Color>) {
  if (value.is_string()) return read_hex_color(value);
  if (value.is_array()) return read_color_components(value);
  if (value.is_object()) return read_color_map(value);
  return invalid_type(value, "a hex color string, an array of numbers or a map of components");
}

// Only "effects" is required. "state", "radius" and "color" keep their WindowEffects defaults when
// absent.
Result<WindowEffects> read_as(const json& value, Tag<WindowEffects>) {
  constexpr std::array<std::string_view, 4> kNames{"effects", "state", "radius", "color"};
  ipc::RecordReader reader(value, "WindowEffects", kNames);
  std::optional<std::vector<WindowEffect>> effects;
  WindowEffects out;
  reader.require("effects", effects, &read_value<std::vector<WindowEffect>>);
  reader.read("state", out.state, &read_value<WindowEffectState>);
  reader.read("radius", out.radius, &read_value<double>);
  reader.read("color", out.color, &read_value<Color>);
  if (!reader.ok()) return reader.error();
  // The dereference relies on `reader.ok()` meaning "effects" was stored.
  out.effects = std::move(*effects);
  return out;
}

// ---- texts with a meaning

// Any text is a theme: "dark" in any case is dark, everything else light.
Result<Theme> read_as(const json& value, Tag<Theme>) {
  auto text = read_as(value, Tag<std::string>{});
  if (!text.ok()) return std::move(text).error();
  // For example, "DARK" and "Dark" give dark, while "dark mode" and "" give light. A value that is
  // not a string still fails with a type error.
  return support::lower_case_for_ascii_words(text.value()) == "dark" ? Theme::dark : Theme::light;
}

// Any text is a style: the two known names in any case, everything else the visible title bar.
Result<TitleBarStyle> read_as(const json& value, Tag<TitleBarStyle>) {
  auto text = read_as(value, Tag<std::string>{});
  if (!text.ok()) return std::move(text).error();
  const std::string lower = support::lower_case_for_ascii_words(text.value());
  // Matching ignores case, so "Overlay" is overlay. A misspelled name is not refused; it silently
  // gives the visible style.
  if (lower == "transparent") return TitleBarStyle::transparent;
  if (lower == "overlay") return TitleBarStyle::overlay;
  return TitleBarStyle::visible;
}

Result<support::Url> read_as(const json& value, Tag<support::Url>) {
  auto text = read_as(value, Tag<std::string>{});
  if (!text.ok()) return std::move(text).error();
  auto url = support::Url::parse(text.value());
  // The parser's own message becomes the "expected" part of the invalid-value wording.
  if (!url.ok()) return invalid_value(value, url.error().message);
  return std::move(url).value();
}

// A text that is not a URL names a page of the application; a URL of any scheme but http and
// https is loaded through that scheme's handler as it stands.
Result<WindowPage> read_as(const json& value, Tag<WindowPage>) {
  auto text = read_as(value, Tag<std::string>{});
  if (!text.ok()) return std::move(text).error();
  auto url = support::Url::parse(text.value());
  // When parsing fails, the original text is kept unchanged as the page name.
  if (!url.ok()) return WindowPage{AppPage{std::move(text).value()}};
  if (url->scheme() == "http" || url->scheme() == "https") {
    return WindowPage{ExternalPage{std::move(url).value()}};
  }
  // Every parsed URL whose scheme is neither of the two exact strings above lands here.
  return WindowPage{CustomProtocolPage{std::move(url).value()}};
}

// ---- the fields

using FieldReader = Status (*)(const json& value, WindowSettings& settings);

// The member pointer is a template parameter, so each field gets its own function matching
// FieldReader. T is the member's type with const and reference stripped, which selects the reader.
template <auto Member>
Status assign(const json& value, WindowSettings& settings) {
  using T = std::remove_cvref_t<decltype(settings.*Member)>;
  auto read = read_as(value, Tag<T>{});
  if (!read.ok()) return std::move(read).error();
  // Written only on success. On failure the member keeps its previous value and the error is
  // returned.
  settings.*Member = std::move(read).value();
  return support::Unit{};
}

// The key is used only by the compile-time check below. Lookup at run time goes through
// `kWindowSettingsKeys`.
struct Field {
  std::string_view key;
  FieldReader read;
};

using S = WindowSettings;
// Position is meaningful. Array element i and key index i both land on entry i, so a field must
// sit in the same place here as in `kWindowSettingsKeys`.
constexpr std::array<Field, 61> kFields{{
    {"label", &assign<&S::label>},
    {"create", &assign<&S::create>},
    {"url", &assign<&S::url>},
    {"userAgent", &assign<&S::user_agent>},
    {"dragDropEnabled", &assign<&S::drag_drop_enabled>},
    {"center", &assign<&S::center>},
    {"x", &assign<&S::x>},
    {"y", &assign<&S::y>},
    {"width", &assign<&S::width>},
    {"height", &assign<&S::height>},
    {"minWidth", &assign<&S::min_width>},
    {"minHeight", &assign<&S::min_height>},
    {"maxWidth", &assign<&S::max_width>},
    {"maxHeight", &assign<&S::max_height>},
    {"preventOverflow", &assign<&S::prevent_overflow>},
    {"resizable", &assign<&S::resizable>},
    {"maximizable", &assign<&S::maximizable>},
    {"minimizable", &assign<&S::minimizable>},
    {"closable", &assign<&S::closable>},
    {"title", &assign<&S::title>},
    {"fullscreen", &assign<&S::fullscreen>},
    {"focus", &assign<&S::focus>},
    {"focusable", &assign<&S::focusable>},
    {"transparent", &assign<&S::transparent>},
    {"maximized", &assign<&S::maximized>},
    {"visible", &assign<&S::visible>},
    {"decorations", &assign<&S::decorations>},
    {"alwaysOnBottom", &assign<&S::always_on_bottom>},
    {"alwaysOnTop", &assign<&S::always_on_top>},
    {"visibleOnAllWorkspaces", &assign<&S::visible_on_all_workspaces>},
    {"contentProtected", &assign<&S::content_protected>},
    {"skipTaskbar", &assign<&S::skip_taskbar>},
    {"windowClassname", &assign<&S::window_classname>},
    {"theme", &assign<&S::theme>},
    {"titleBarStyle", &assign<&S::title_bar_style>},
    {"trafficLightPosition", &assign<&S::traffic_light_position>},
    {"hiddenTitle", &assign<&S::hidden_title>},
    {"acceptFirstMouse", &assign<&S::accept_first_mouse>},
    {"tabbingIdentifier", &assign<&S::tabbing_identifier>},
    {"additionalBrowserArgs", &assign<&S::additional_browser_args>},
    {"shadow", &assign<&S::shadow>},
    {"windowEffects", &assign<&S::window_effects>},
    {"incognito", &assign<&S::incognito>},
    {"parent", &assign<&S::parent>},
    {"proxyUrl", &assign<&S::proxy_url>},
    {"zoomHotkeysEnabled", &assign<&S::zoom_hotkeys_enabled>},
    {"browserExtensionsEnabled", &assign<&S::browser_extensions_enabled>},
    {"useHttpsScheme", &assign<&S::use_https_scheme>},
    {"devtools", &assign<&S::devtools>},
    {"backgroundColor", &assign<&S::background_color>},
    {"backgroundThrottling", &assign<&S::background_throttling>},
    {"javascriptDisabled", &assign<&S::javascript_disabled>},
    {"allowLinkPreview", &assign<&S::allow_link_preview>},
    {"disableInputAccessoryView", &assign<&S::disable_input_accessory_view>},
    {"dataDirectory", &assign<&S::data_directory>},
    {"dataStoreIdentifier", &assign<&S::data_store_identifier>},
    {"scrollBarStyle", &assign<&S::scroll_bar_style>},
    {"activityName", &assign<&S::activity_name>},
    {"createdByActivityName", &assign<&S::created_by_activity_name>},
    {"requestedBySceneIdentifier", &assign<&S::requested_by_scene_identifier>},
    {"generalAutofillEnabled", &assign<&S::general_autofill_enabled>},
}};

// Compares keys position by position over the length of `kFields`. A swapped pair or a renamed key
// fails the build.
constexpr bool fields_follow_the_key_table() {
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i].key != kWindowSettingsKeys[i].key) return false;
  }
  return true;
}
static_assert(fields_follow_the_key_table());

}  // namespace

support::Result<WindowSettings> window_settings_from_json(const nlohmann::json& value) {
  WindowSettings settings;
  // The array form maps element i to field i. For example, ["main", true] sets `label` and
  // `create` and leaves every other field at its default.
  if (value.is_array()) {
    if (value.size() > kFields.size()) {
      return invalid_length(value.size(), "fewer elements in array");
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      // Reading stops at the first element that fails. There is no duplicate check here, since
      // positions cannot repeat.
      if (auto read = kFields[i].read(value[i], settings); !read.ok()) {
        return std::move(read).error();
      }
    }
    return settings;
  }
  // Anything other than an array or an object, including null, is a type error naming the struct.
  if (!value.is_object()) return invalid_type(value, "struct WindowSettings");

  // One slot per field, null while that field is not given. The pointers point into `value` and
  // are used only within this call.
  std::array<const json*, kFields.size()> given{};
  for (const auto& member : value.items()) {
    const auto index = field_index(member.key());
    // An unknown key fails at once, before any value is read, even when an earlier value is
    // malformed.
    if (!index) return fail(ipc::unknown_field(member.key(), accepted_names()));
    // The slot is shared by a key and all of its aliases. For example,
    // {"userAgent":"a","user-agent":"b"} gives "duplicate field `userAgent`".
    if (given[*index] != nullptr) {
      return fail("duplicate field `" + std::string(kWindowSettingsKeys[*index].key) + "`");
    }
    given[*index] = &member.value();
  }
  // Values are read in field order, not in the object's key order. When two values are bad, the
  // error reported is the one for the earlier field.
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (given[i] == nullptr) continue;
    if (auto read = kFields[i].read(*given[i], settings); !read.ok()) {
      return std::move(read).error();
    }
  }
  return settings;
}

// Parses first and then reads the value. Faults from the parser come back unchanged, with their
// position.
support::Result<WindowSettings> window_settings_from_json(std::string_view text) {
  // The reader sees every object of the text, not only the settings: a repeated key anywhere is
  // refused, and a settings alias is named by its key.
  const support::JsonReadOptions options{
      .on_duplicate_key = [](support::JsonPath,
                             std::string_view key) -> std::optional<std::string> {
        // A settings alias is reported under its key. A repeated key that is not a settings name,
        // such as one inside a nested object, is reported exactly as written.
        const auto index = field_index(key);
        const std::string_view name = index ? kWindowSettingsKeys[*index].key : key;
        return "duplicate field `" + std::string(name) + "`";
      }};
  auto value = support::parse_json(text, options);
  if (!value.ok()) return std::move(value).error();
  return window_settings_from_json(value.value());
}

}  // namespace orvel::context
