#pragma once

#include <array>
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/url.h"
#include "support/url_pattern_detail.h"

namespace orvel::support {

// The eight components a URL pattern matches, in the standard's order.
enum class UrlComponent { protocol, username, password, hostname, port, pathname, search, hash };

// A URL pattern by the WHATWG URL Pattern standard, compiled from a constructor string such as
// "https://app.example/dashboard/*" without a base URL, and matched case-sensitively.
//
// Compilation:
// 1. The text is split into components by the standard's constructor-string parser. A text
//    without a protocol is refused, as the standard's constructor refuses it without a base URL.
// 2. An absent or empty search or hash becomes "*"; an absent or empty pathname, or "/", too.
// 3. Then the standard's creation steps: other absent components become "*" (so username and
//    password match anything), a special protocol's default port becomes "", and each component
//    is parsed as a pattern string (fixed text, "*", ":name", "(regexp)", "{...}" groups and the
//    modifiers '?', '+', '*') and compiled to a regular expression. Fixed text is canonicalised
//    as the URL parser would write it: lower-case protocol and host (IDNA, IPv4 forms), port
//    digits, dot segments and percent-encoding of the pathname, percent-encoding of the other
//    components.
// A constructor string that names a hostname without a port gets the port "": such a pattern
// matches only URLs on the default port.
//
// Departures from the standard, none of which concern plain patterns: group names are ASCII
// identifiers; a port pattern's fixed text must be all digits; custom "(regexp)" groups are
// ECMAScript as std::regex reads it, without the "v" flag's set operations and without
// back-references, and their counts ("{n}", "{n,}", "{n,m}") may add at most 1,000 atoms to the
// component's expression (the copies a count makes, counts inside counts multiplied): a larger
// count, whatever its number of digits, is refused like an expression that does not compile.
class UrlPattern {
 public:
  // Fails when the text does not parse, lacks a protocol, or a component does not compile; the
  // message names the text and the reason.
  [[nodiscard]] static Result<UrlPattern> compile(std::string_view text);

  [[nodiscard]] std::string_view text() const { return text_; }

  // Whether every component of `url` (scheme, username, password, host, port or "", path, query
  // or "", fragment or "") matches the pattern's.
  [[nodiscard]] bool test(const Url& url) const;

  // The regular expression a component compiled to, as the standard writes it ("^...$").
  [[nodiscard]] std::string_view component_regexp(UrlComponent component) const {
    return components_[static_cast<std::size_t>(component)].regexp_source;
  }

 private:
  UrlPattern() = default;

  std::string text_;
  std::array<url_pattern_detail::Component, url_pattern_detail::kComponentCount> components_;
};

}  // namespace orvel::support
