// Domain to ASCII for the URL parser.
//
// This is not the full UTS 46 processing: the system carries no Unicode tables. What it does:
// - maps ASCII and the simple upper-case letters of Latin-1, Latin Extended-A, Greek and Cyrillic
//   to lower case, full-width ASCII to ASCII, the ideographic full stops to '.', drops the
//   "ignored" code points (soft hyphen, zero-width space, variation selectors, BOM, ...), and
//   refuses controls, bidi controls, joiners, private-use, surrogates, non-characters and U+FFFD;
// - checks "xn--" labels by decoding them (they must hold something beyond ASCII, and nothing a
//   mapping would change) and re-encoding them;
// - encodes every other non-ASCII label with Punycode (RFC 3492) behind "xn--".
// Not done: NFC normalisation, the rest of the mapping table, the bidi and joiner context rules
// and the combining-mark rule. Hosts of this system are ASCII; the rest is best effort.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/ascii.h"
#include "support/url_detail.h"
#include "support/utf8.h"

namespace orvel::support::url_detail {

namespace {

// Punycode parameters (RFC 3492, section 5).
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;
constexpr std::uint64_t kMaxInt = 0x7FFFFFFF;

std::uint32_t adapt(std::uint64_t delta, std::uint64_t points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return static_cast<std::uint32_t>(k + (kBase - kTMin + 1) * delta / (delta + kSkew));
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

char encode_digit(std::uint64_t digit) {
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

std::optional<std::uint32_t> decode_digit(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
  return std::nullopt;
}

// Upper-case letters with a one-to-one lower case. In an alternating range the upper-case letters
// are at even offsets from `first`, each followed by its lower case.
struct CaseRange {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  bool alternating;
};

constexpr std::array kCaseRanges{
    CaseRange{0x00C0, 0x00D6, 32, false},    // À..Ö
    CaseRange{0x00D8, 0x00DE, 32, false},    // Ø..Þ
    CaseRange{0x0100, 0x012F, 1, true},      // Ā..į
    CaseRange{0x0132, 0x0137, 1, true},      // Ĳ..ķ
    CaseRange{0x0139, 0x0148, 1, true},      // Ĺ..ň
    CaseRange{0x014A, 0x0177, 1, true},      // Ŋ..ŷ
    CaseRange{0x0178, 0x0178, -121, false},  // Ÿ -> ÿ
    CaseRange{0x0179, 0x017E, 1, true},      // Ź..ž
    CaseRange{0x0386, 0x0386, 38, false},    // Ά
    CaseRange{0x0388, 0x038A, 37, false},    // Έ..Ί
    CaseRange{0x038C, 0x038C, 64, false},    // Ό
    CaseRange{0x038E, 0x038F, 63, false},    // Ύ..Ώ
    CaseRange{0x0391, 0x03A1, 32, false},    // Α..Ρ
    CaseRange{0x03A3, 0x03AB, 32, false},    // Σ..Ϋ
    CaseRange{0x0400, 0x040F, 80, false},    // Ѐ..Џ
    CaseRange{0x0410, 0x042F, 32, false},    // А..Я
    CaseRange{0x0460, 0x0481, 1, true},      // Ѡ..ҁ
    CaseRange{0x048A, 0x04BF, 1, true},      // Ҋ..ҿ
};

constexpr bool case_ranges_sorted() {
  for (std::size_t i = 0; i < kCaseRanges.size(); ++i) {
    if (kCaseRanges[i].first > kCaseRanges[i].last) return false;
    if (i > 0 && kCaseRanges[i - 1].last >= kCaseRanges[i].first) return false;
    if (kCaseRanges[i].alternating && (kCaseRanges[i].last - kCaseRanges[i].first) % 2 != 1) {
      return false;
    }
  }
  return true;
}
static_assert(kCaseRanges.size() == 18);
static_assert(case_ranges_sorted(), "case ranges must be ordered, disjoint and paired");

char32_t simple_lower(char32_t cp) {
  for (const CaseRange& range : kCaseRanges) {
    if (cp < range.first || cp > range.last) continue;
    if (range.alternating && (cp - range.first) % 2 != 0) return cp;
    return static_cast<char32_t>(static_cast<std::int32_t>(cp) + range.delta);
  }
  return cp;
}

bool is_ignored(char32_t cp) {
  return cp == 0x00AD || cp == 0x034F || (cp >= 0x180B && cp <= 0x180D) || cp == 0x180F ||
         cp == 0x200B || cp == 0x2060 || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF ||
         (cp >= 0x1BCA0 && cp <= 0x1BCA3) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

bool is_disallowed(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) ||      // C1 controls
         (cp >= 0x200C && cp <= 0x200F) ||  // joiners (their context rules are not carried), marks
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
         (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xE000 && cp <= 0xF8FF) ||
         (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE ||
         (cp >= 0xFFF9 && cp <= 0xFFFD) || cp >= 0xF0000;
}

// Appends what `cp` maps to; false when the domain may not contain it.
bool map_code_point(char32_t cp, std::u32string& out) {
  if (cp < 0x80) {
    out += ascii_lower(cp);
    return true;
  }
  if (is_ignored(cp)) return true;
  if (cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61) {
    out += U'.';
    return true;
  }
  if (cp >= 0xFF01 && cp <= 0xFF5E) return map_code_point(cp - 0xFEE0, out);  // full-width
  if (cp == 0x00A0 || cp == 0x3000) {
    out += U' ';  // refused later as a forbidden domain code point
    return true;
  }
  if (is_disallowed(cp)) return false;
  if (cp == 0x0130) {
    out += U"i\u0307";
    return true;
  }
  if (cp == 0x017F) {
    out += U's';
    return true;
  }
  out += simple_lower(cp);
  return true;
}

// A code point that maps to itself.
bool is_valid(char32_t cp) {
  std::u32string mapped;
  return map_code_point(cp, mapped) && mapped.size() == 1 && mapped[0] == cp;
}

bool is_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t cp) { return cp < 0x80; });
}

// An "xn--" label: decoded, checked and encoded again. None when it is not valid Punycode for a
// label that needs it.
std::optional<std::string> check_ace_label(std::u32string_view label) {
  if (!is_ascii(label)) return std::nullopt;
  const std::string ascii(label.begin() + 4, label.end());
  const auto decoded = punycode_decode(ascii);
  if (!decoded || decoded->empty() || is_ascii(*decoded)) return std::nullopt;
  if (decoded->starts_with(U"xn--")) return std::nullopt;
  if (!std::all_of(decoded->begin(), decoded->end(), is_valid)) return std::nullopt;
  auto encoded = punycode_encode(*decoded);
  if (!encoded) return std::nullopt;
  return "xn--" + *encoded;
}

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte == 0x7F) return true;  // C0 controls and space
  constexpr std::string_view kForbidden = "#%/:<>?@[\\]^|";
  return kForbidden.find(c) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string out;
  for (const char32_t cp : input) {
    if (cp < 0x80) out += static_cast<char>(cp);
  }
  const std::size_t basic = out.size();
  std::size_t handled = basic;
  if (basic > 0) out += '-';
  std::uint64_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint32_t bias = kInitialBias;
  while (handled < input.size()) {
    std::uint64_t m = 0x110000;
    for (const char32_t cp : input) {
      if (cp >= n && cp < m) m = cp;
    }
    delta += (m - n) * (handled + 1);
    if (delta > kMaxInt) return std::nullopt;
    n = m;
    for (const char32_t cp : input) {
      if (cp < n && ++delta > kMaxInt) return std::nullopt;
      if (cp != n) continue;
      std::uint64_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        out += encode_digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += encode_digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
  std::u32string out;
  std::size_t in = 0;
  if (const std::size_t delimiter = input.rfind('-');
      delimiter != std::string_view::npos && delimiter > 0) {
    for (std::size_t i = 0; i < delimiter; ++i) {
      if (static_cast<unsigned char>(input[i]) >= 0x80) return std::nullopt;
      out += static_cast<char32_t>(input[i]);
    }
    in = delimiter + 1;
  }
  std::uint64_t n = kInitialN;
  std::uint64_t i = 0;
  std::uint32_t bias = kInitialBias;
  while (in < input.size()) {
    const std::uint64_t old_i = i;
    std::uint64_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const auto digit = decode_digit(input[in++]);
      if (!digit) return std::nullopt;
      i += *digit * w;
      if (i > kMaxInt) return std::nullopt;
      const std::uint32_t t = threshold(k, bias);
      if (*digit < t) break;
      w *= kBase - t;
      if (w > kMaxInt) return std::nullopt;
    }
    const std::uint64_t length = out.size() + 1;
    bias = adapt(i - old_i, length, old_i == 0);
    n += i / length;
    i %= length;
    if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

Result<std::string> domain_to_ascii(std::string_view domain) {
  const Error invalid = make_error("invalid domain name");
  std::u32string mapped;
  for (const char32_t cp : decode_utf8_replacing(domain)) {
    if (!map_code_point(cp, mapped)) return invalid;
  }
  std::string result;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = mapped.find(U'.', start);
    const std::u32string_view label =
        std::u32string_view(mapped).substr(start, dot == std::u32string::npos ? dot : dot - start);
    if (label.starts_with(U"xn--")) {
      const auto checked = check_ace_label(label);
      if (!checked) return invalid;
      result += *checked;
    } else if (is_ascii(label)) {
      for (const char32_t cp : label) result += static_cast<char>(cp);
    } else {
      const auto encoded = punycode_encode(label);
      if (!encoded) return invalid;
      result += "xn--" + *encoded;
    }
    if (dot == std::u32string::npos) break;
    result += '.';
    start = dot + 1;
  }
  if (result.empty()) return make_error("empty host");
  if (std::any_of(result.begin(), result.end(), is_forbidden_domain_code_point)) {
    return make_error("invalid domain character");
  }
  return result;
}

}  // namespace orvel::support::url_detail
