// Canonicalisation of the fixed text of URL pattern components, so that a pattern compares with
// URLs in the form the URL parser gives them. The standard runs the URL parser with a state
// override on a dummy "https" URL; the parser here only parses whole URLs, so each function wraps
// the value in a URL whose other parts cannot interfere and reads the component back.

#include <algorithm>
#include <charconv>
#include <string>

#include "support/ascii.h"
#include "support/url.h"
#include "support/url_pattern_detail.h"

namespace orvel::support::url_pattern_detail {

namespace {

// The URL parser drops these wherever they occur.
std::string without_tab_or_newline(std::string_view value) {
  std::string out;
  std::copy_if(value.begin(), value.end(), std::back_inserter(out),
               [](char c) { return c != '\t' && c != '\n' && c != '\r'; });
  return out;
}

Error invalid(std::string_view component, std::string_view value) {
  return make_error("invalid " + std::string(component) + " `" + std::string(value) + "`");
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = Url::parse(std::string(value) + "://dummy.test");
  if (!url) return invalid("protocol", value);
  return std::string(url->scheme());
}

Result<std::string> canonicalize_username(std::string_view value) {
  return percent_encode(value, PercentEncodeSet::userinfo);
}

Result<std::string> canonicalize_password(std::string_view value) {
  return percent_encode(value, PercentEncodeSet::userinfo);
}

Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  std::string host = without_tab_or_newline(value);
  // The host state ends at these; what follows them is not part of the host.
  host = host.substr(0, host.find_first_of("/?#\\"));
  // A ':' outside brackets would start a port, and '@' is never part of a host; both are
  // refused here instead of being read as a port or as credentials.
  bool inside_brackets = false;
  for (const char c : host) {
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
    if (c == '@' || (c == ':' && !inside_brackets)) return invalid("hostname", value);
  }
  if (host.empty()) return invalid("hostname", value);
  auto url = Url::parse("https://" + host + "/");
  if (!url) return invalid("hostname", value);
  return std::string(url->host());
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (const char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
    result.push_back(ascii_lower(c));
  }
  return result;
}

// Stricter than the standard's port state, which would keep the leading digits of "80abc": here
// every character must be a digit.
Result<std::string> canonicalize_port(std::string_view value) {
  if (value.empty()) return std::string();
  const std::string digits = without_tab_or_newline(value);
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || port > 65535 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return invalid("port", value);
  }
  return std::to_string(port);
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  std::string path = leading_slash ? std::string() : std::string("/-");
  // In the path state with a state override, '?' and '#' are path characters.
  for (const char c : value) {
    if (c == '?') {
      path += "%3F";
    } else if (c == '#') {
      path += "%23";
    } else {
      path.push_back(c);
    }
  }
  // The trailing '?' keeps trailing spaces in the path, where whole-URL parsing would trim them.
  auto url = Url::parse("https://dummy.invalid" + path + "?");
  if (!url) return invalid("pathname", value);
  std::string result = url->path();
  if (leading_slash) return result;
  // Dot segments may climb over the "/-" as well ("./.." leaves "/"): nothing of the value is
  // left then, and the standard's substring from 2 is empty.
  return result.size() > 2 ? result.substr(2) : std::string();
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // The '-' keeps a leading '/' from making the path hierarchical.
  auto url = Url::parse("a:-" + std::string(value) + "?");
  if (!url || !url->has_opaque_path()) return invalid("pathname", value);
  return url->path().substr(1);
}

Result<std::string> canonicalize_search(std::string_view value) {
  return percent_encode(without_tab_or_newline(value), PercentEncodeSet::special_query);
}

Result<std::string> canonicalize_hash(std::string_view value) {
  return percent_encode(without_tab_or_newline(value), PercentEncodeSet::fragment);
}

}  // namespace orvel::support::url_pattern_detail
