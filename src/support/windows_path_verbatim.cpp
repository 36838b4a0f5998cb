#include <array>
#include <string_view>

#include "support/windows_path.h"

#include "support/ascii.h"
#include "support/utf8.h"

namespace orvel::support::winpath {
namespace {

// Names that Win32 maps to a device in any folder and with any extension.
constexpr std::array<std::string_view, 22> kReservedNames = {
    "AUX",  "NUL",  "PRN",  "CON",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};
static_assert(kReservedNames.size() == 22);

// Further device names of current Windows (superscript digits count as digits there). Keeping a
// verbatim path is always safe, so these only make the simplification more careful.
constexpr std::array<std::string_view, 10> kFurtherReservedNames = {
    "COM0",      "LPT0",      "COM\u00B9", "COM\u00B2", "COM\u00B3",
    "LPT\u00B9", "LPT\u00B2", "LPT\u00B3", "CONIN$",    "CONOUT$",
};
static_assert(kFurtherReservedNames.size() == 10);

// The longest ordinary path (MAX_PATH) and name, in UTF-16 code units.
constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kMaxName = 255;

// Win32 reads "con.txt", "con .txt" and (on older systems) "con.a.b" as the device, so the name
// is compared up to its first "." with trailing spaces removed. This covers cutting the extension
// at the last "." and trimming spaces and dots, and more.
bool is_reserved(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const auto matches = [stem](std::string_view reserved) {
    return equal_ignoring_ascii_case(stem, reserved);
  };
  for (const auto reserved : kReservedNames) {
    if (matches(reserved)) return true;
  }
  for (const auto reserved : kFurtherReservedNames) {
    if (matches(reserved)) return true;
  }
  return false;
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || utf16_length(name) > kMaxName) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32) return false;
    if (std::string_view(R"("*/:<>?\|)").find(c) != std::string_view::npos) return false;
  }
  if (name.back() == ' ' || name.back() == '.') return false;  // Win32 trims these
  return !is_reserved(name);
}

}  // namespace

std::string strip_verbatim_prefix(std::string_view path) {
  const detail::Layout layout = detail::scan(path);
  // Without a root, "\\?\C:" is the volume itself; "C:" would be a drive-relative path.
  if (layout.prefix != PrefixKind::kVerbatimDrive || !layout.has_root) return std::string(path);
  for (const auto& name : layout.names) {
    if (name.kind != NameKind::kNormal) return std::string(path);
    if (!is_plain_name(path.substr(name.begin, name.end - name.begin))) return std::string(path);
  }
  if (utf16_length(path) > kMaxPath) return std::string(path);
  return std::string(path.substr(4));
}

}  // namespace orvel::support::winpath
