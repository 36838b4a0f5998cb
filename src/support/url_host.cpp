/*
 * Turns the host part of a URL into its serialised form, or into an error saying why it cannot be
 * one. parse_host sends bracketed text through parse_ipv6 and writes it back compressed. For
 * opaque hosts it rejects forbidden code points and percent-encodes the rest. Other hosts are
 * percent-decoded and passed through domain_to_ascii; when the last label is numeric, they are
 * parsed as IPv4 and written as dotted decimal. The helpers share no state, and parse_host is the
 * only one visible outside this file.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/url.h"
#include "support/url_detail.h"

namespace orvel::support::url_detail {

namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Past this an IPv4 part is too large whatever its position; clamping keeps the arithmetic safe.
constexpr std::uint64_t kIpv4Clamp = std::uint64_t{1} << 40;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_forbidden_host_code_point(char c) {
  // The explicit length is needed because the text starts with a NUL: built from the bare literal,
  // the view would stop there and be empty. '%' is absent, so percent escapes pass through opaque
  // hosts.
  constexpr std::string_view kForbidden{"\0\t\n\r #/:<>?@[\\]^|", 17};
  return kForbidden.find(c) != std::string_view::npos;
}

// Always yields at least one part. For example, "a..b" gives "a", "", "b"; "a." gives "a", ""; and
// "" gives one empty part. Callers rely on this when they use back() without a size check.
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// The IPv4 number parser: "0x"/"0X" means hex, a leading "0" octal; "0x" alone is zero.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // A lone "0" stays decimal and "0x" alone yields 0, because the digit loop never runs. As
  // examples, "0x7f" is 127 and "010" is 8. A digit at or above the radix fails, so "08" is
  // rejected.
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && (input.starts_with("0x") || input.starts_with("0X"))) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
    // Every clamped value exceeds both 255 and the largest allowed last part (2^32), so parse_ipv4
    // still rejects it. Meanwhile one more multiply by 16 stays within 64 bits.
    if (value > kIpv4Clamp) value = kIpv4Clamp;
  }
  return value;
}

// A domain whose last label is a number is an IPv4 address (or no host at all).
bool ends_in_a_number(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  // A trailing dot is ignored, so "1.2.3.4." still counts. Empty input is not a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // Plain decimal counts even when it is not a valid number. "09" therefore routes the host to
  // parse_ipv4, which then fails instead of keeping it as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  const Error invalid = make_error("invalid IPv4 address");
  std::vector<std::string_view> parts = split_on_dots(input);
  // Only one trailing empty part is dropped. Any other empty part fails in parse_ipv4_number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return invalid;
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return invalid;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return invalid;
  }
  // The last number fills every byte the others leave: 256^(5 - count).
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return invalid;
  std::uint64_t address = numbers.back();
  // Earlier parts take the high bytes. For example, "1.65536" is 1 << 24 plus 65536, which
  // serialises as 1.1.0.0.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialise_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

// A "::" bumps piece_index once more before setting compress, so it always stands for at least one
// zero piece. For instance, "1:2:3:4:5:6:7::" ends with a zero eighth piece.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits are read. A fifth digit is neither ':' nor the end, so it fails
    // below.
    while (length < 4 && pointer < input.size() && hex_digit_value(input[pointer]) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit_value(input[pointer]));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) != '.' || numbers_seen >= 4) return std::nullopt;
          ++pointer;
        }
        if (pointer >= input.size() || !is_digit(input[pointer])) return std::nullopt;
        while (pointer < input.size() && is_digit(input[pointer])) {
          const auto number = static_cast<unsigned>(input[pointer] - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;  // no leading zeros
          } else {
            *ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single trailing ':' after a piece, as in "1::2:", is rejected.
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // The pieces after the compression point move to the end. For "1::2", address[2] = 2 swaps
    // into address[7], giving 1:0:0:0:0:0:0:2.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex pieces, the first longest run of two or more zero pieces written as "::".
std::string serialise_ipv6(const Ipv6Address& address) {
  std::optional<std::size_t> compress;
  // Starting at 1 means a single zero piece is never compressed. The strict '>' keeps the first
  // run when two runs tie.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  std::string out;
  constexpr std::string_view kHex = "0123456789abcdef";
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (compress && i == *compress) {
      // A piece written before the run already ends in ':', so one more ':' completes "::". For
      // example, 1 followed by seven zero pieces gives "1::".
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xFu;
      // Leading zeros are dropped, but a zero piece still prints "0".
      if (digit != 0 || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out;
}

Result<std::string> parse_opaque_host(std::string_view input) {
  std::string out;
  for (const char c : input) {
    if (is_forbidden_host_code_point(c)) return make_error("invalid host character");
    // Bytes above '~' are in every set, so non-ASCII text becomes %XX here.
    append_percent_encoded(out, static_cast<unsigned char>(c), PercentEncodeSet::c0_control);
  }
  return out;
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  // Brackets are checked before is_opaque, so opaque hosts accept IPv6 too. "[" alone and "[]"
  // both fail.
  if (input.starts_with('[')) {
    if (input.size() < 2 || !input.ends_with(']')) return make_error("invalid IPv6 address");
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return make_error("invalid IPv6 address");
    return "[" + serialise_ipv6(*address) + "]";
  }
  if (is_opaque) return parse_opaque_host(input);
  Result<std::string> ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) return ascii;
  if (ends_in_a_number(*ascii)) {
    const Result<std::uint32_t> address = parse_ipv4(*ascii);
    if (!address) return address.error();
    return serialise_ipv4(*address);
  }
  return ascii;
}

}  // namespace orvel::support::url_detail
