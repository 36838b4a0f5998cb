/*
 * Percent-encodes bytes against the standard's encode sets and decodes %XX escapes. Each set is a
 * constexpr table of 128 flags, built by adding characters to the set it extends, and the
 * static_asserts pin each set's size. Bytes from 0x80 up are always encoded, so the tables are
 * looked up only for ASCII bytes. percent_decode turns every valid %XX triple into its byte and
 * copies everything else as it is, malformed escapes included.
 */
#include <array>
#include <string>
#include <string_view>

#include "support/url.h"
#include "support/url_detail.h"

namespace orvel::support {

namespace {

// One flag per ASCII byte; bytes above '~' are in every set and need no entry.
using AsciiSet = std::array<bool, 128>;

// Sets 0x00 to 0x1F and 0x7F, which is 33 entries.
constexpr AsciiSet c0_controls() {
  AsciiSet set{};
  for (std::size_t c = 0; c < 0x20; ++c) set[c] = true;
  set[0x7F] = true;
  return set;
}

// Setting a flag that is already set adds nothing. That is why the userinfo set grows by 9
// although its list has 10 characters.
constexpr AsciiSet plus(AsciiSet set, std::string_view extra) {
  for (const char c : extra) set[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr std::size_t size_of(const AsciiSet& set) {
  std::size_t n = 0;
  for (const bool in : set) n += in ? 1 : 0;
  return n;
}

// The sets as the standard defines them, each one built on the set it names.
constexpr AsciiSet kC0Control = c0_controls();
constexpr AsciiSet kFragment = plus(kC0Control, " \"<>`");
constexpr AsciiSet kQuery = plus(kC0Control, " \"#<>");
constexpr AsciiSet kSpecialQuery = plus(kQuery, "'");
constexpr AsciiSet kPath = plus(kQuery, "?^`{}");  // older engines leave '^' as it is
constexpr AsciiSet kUserinfo = plus(kPath, "/:;=@[\\]^|");
constexpr AsciiSet kComponent = plus(kUserinfo, "$%&+,");
constexpr AsciiSet kFormUrlencoded = plus(kComponent, "!'()~");

static_assert(size_of(kC0Control) == 33);
static_assert(size_of(kFragment) == 33 + 5);
static_assert(size_of(kQuery) == 33 + 5);
static_assert(size_of(kSpecialQuery) == 38 + 1);
static_assert(size_of(kPath) == 38 + 5);
static_assert(size_of(kUserinfo) == 43 + 9);  // '^' is already in the path set
static_assert(size_of(kComponent) == 52 + 5);
static_assert(size_of(kFormUrlencoded) == 57 + 5);
// Spot checks on characters that set one table apart from its neighbour.
static_assert(!kQuery['\''] && kSpecialQuery['\''] && !kFragment['#'] && kQuery['#']);
static_assert(!kUserinfo['%'] && kComponent['%'] && !kComponent['*'] && !kFormUrlencoded['*']);

constexpr const AsciiSet& set_table(PercentEncodeSet set) {
  switch (set) {
    case PercentEncodeSet::c0_control:
      return kC0Control;
    case PercentEncodeSet::fragment:
      return kFragment;
    case PercentEncodeSet::query:
      return kQuery;
    case PercentEncodeSet::special_query:
      return kSpecialQuery;
    case PercentEncodeSet::path:
      return kPath;
    case PercentEncodeSet::userinfo:
      return kUserinfo;
    case PercentEncodeSet::component:
      return kComponent;
    case PercentEncodeSet::application_x_www_form_urlencoded:
      return kFormUrlencoded;
  }
  // Reached only for a value that matches no enumerator.
  return kC0Control;
}

}  // namespace

namespace url_detail {

// Gives -1 for a non-hex character, so callers must check both digits of an escape.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set) {
  return byte >= 0x80 || set_table(set)[byte];
}

// Writes uppercase hex from the high and low nibbles. For example, space (0x20) becomes "%20" and
// 0xC3 becomes "%C3".
void append_percent_encoded(std::string& out, unsigned char byte, PercentEncodeSet set) {
  if (!in_percent_encode_set(byte, set)) {
    out += static_cast<char>(byte);
    return;
  }
  constexpr std::string_view kHex = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace url_detail

std::string percent_encode(std::string_view input, PercentEncodeSet set) {
  std::string out;
  out.reserve(input.size());
  for (const char c : input) {
    url_detail::append_percent_encoded(out, static_cast<unsigned char>(c), set);
  }
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A '%' needs two more characters after it. A '%' near the end, or one followed by non-hex
    // characters, is copied literally.
    if (input[i] == '%' && i + 2 < input.size()) {
      const int high = url_detail::hex_digit_value(input[i + 1]);
      const int low = url_detail::hex_digit_value(input[i + 2]);
      if (high >= 0 && low >= 0) {
        // For example, "%2f" gives 2 * 16 + 15 = 47, which is '/'. Decoded bytes are not checked
        // as UTF-8.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += input[i];
  }
  return out;
}

}  // namespace orvel::support
