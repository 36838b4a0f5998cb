/*
 * Parses and prints semantic versions. `SemVer::parse` first splits off build metadata at the
 * first '+' and then the pre-release at the first '-' of what is left. It reads the three
 * dot-separated core numbers through `parse_number` and each identifier list through
 * `parse_identifiers`, and returns the first error it meets as text. `to_string` writes the same
 * parts back in that order.
 */
#include "support/semver.h"

#include <charconv>

namespace orvel::support {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// The checks run in order: empty, then non-digit, then leading zero, then 64-bit overflow. "007"
// fails on its leading zero, and "18446744073709551616" (2^64) fails on its value.
Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
  if (part.empty()) return make_error("empty " + std::string(what) + " version number");
  if (!all_digits(part))
    return make_error("invalid character in " + std::string(what) + " version number");
  if (part.size() > 1 && part[0] == '0')
    return make_error("invalid leading zero in " + std::string(what) + " version number");
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc{} || end != part.data() + part.size())
    return make_error("value of " + std::string(what) + " version number exceeds u64::MAX");
  return value;
}

// Splits on every dot, and each piece must be non-empty: "alpha." and "a..b" both fail. The
// leading-zero rule holds only for all-digit pieces under `numeric_rules`, so a pre-release "01"
// fails while "0a" passes, and build metadata allows "01".
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool numeric_rules,
                                                   std::string_view what) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view id =
        text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    if (id.empty()) return make_error("empty identifier segment in " + std::string(what));
    for (char c : id)
      if (!is_identifier_char(c)) return make_error("unexpected character in " + std::string(what));
    if (numeric_rules && id.size() > 1 && id[0] == '0' && all_digits(id))
      return make_error("invalid leading zero in " + std::string(what) + " identifier");
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

// '+' is split off first, so a '-' inside build metadata stays there: "1.0.0+a-b" has build "a-b"
// and no pre-release. The first '-' of the rest starts the pre-release, so "1.0.0-rc-1" has the
// pre-release "rc-1".
Result<SemVer> SemVer::parse(std::string_view text) {
  if (text.empty()) return make_error("empty string, expected a semver version");
  std::string_view core = text;
  std::string_view pre;
  std::string_view build;
  bool has_pre = false;
  bool has_build = false;
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }
  SemVer version;
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  constexpr std::string_view names[] = {"major", "minor", "patch"};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = core.find('.');
    const bool last = i == 2;
    if (!last && dot == std::string_view::npos)
      return make_error("unexpected end of input while parsing " + std::string(names[i + 1]) +
                        " version number");
    if (last && dot != std::string_view::npos)
      return make_error("unexpected character '.' after patch version number");
    auto number = parse_number(last ? core : core.substr(0, dot), names[i]);
    if (!number) return std::move(number).error();
    *fields[i] = number.value();
    if (!last) core = core.substr(dot + 1);
  }
  // The flag, not an empty view, records that a '-' was present, so "1.0.0-" fails as an empty
  // identifier instead of parsing as a release.
  if (has_pre) {
    auto ids = parse_identifiers(pre, true, "pre-release");
    if (!ids) return std::move(ids).error();
    version.pre_release = std::move(ids).value();
  }
  if (has_build) {
    auto ids = parse_identifiers(build, false, "build metadata");
    if (!ids) return std::move(ids).error();
    version.build = std::move(ids).value();
  }
  return version;
}

std::string SemVer::to_string() const {
  std::string text =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  // The first identifier of each list takes the '-' or '+', and the rest take '.', which rebuilds
  // the text that `parse` read.
  for (std::size_t i = 0; i < pre_release.size(); ++i)
    text += (i == 0 ? '-' : '.') + pre_release[i];
  for (std::size_t i = 0; i < build.size(); ++i) text += (i == 0 ? '+' : '.') + build[i];
  return text;
}

}  // namespace orvel::support
