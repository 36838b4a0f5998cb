#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orvel::support {

// A parsed URL, by the WHATWG URL Standard's basic URL parser (no state override: URLs here are
// parsed whole, never edited through setters). Kept as components plus their serialisation.
class Url {
 public:
  // Parses `input` as an absolute URL, or as a reference against `base` when given. Failure: an
  // Error with a short lower-case reason ("relative URL without a base", "invalid port number",
  // "invalid IPv4 address", "invalid IPv6 address", "invalid domain character", "empty host", ...).
  // Input bytes that are not valid UTF-8 are read as U+FFFD, as a browser would see them.
  [[nodiscard]] static Result<Url> parse(std::string_view input, const Url* base = nullptr);

  [[nodiscard]] const std::string& href() const { return href_; }        // the serialisation
  [[nodiscard]] std::string_view scheme() const { return scheme_; }      // without ':'
  [[nodiscard]] std::string_view username() const { return username_; }  // percent-encoded
  [[nodiscard]] std::string_view password() const { return password_; }
  // The host is not null; it may still be the empty host ("file:///x", "sc://").
  [[nodiscard]] bool has_host() const { return host_.has_value(); }
  // The serialised host ("[::1]" for IPv6, dotted for IPv4); empty when there is none.
  [[nodiscard]] std::string_view host() const;
  [[nodiscard]] std::optional<std::uint16_t> port() const { return port_; }  // non-default only
  [[nodiscard]] std::optional<std::uint16_t> port_or_default() const;
  // The serialised path: "/a/b" for a list of segments, the text itself for an opaque path.
  [[nodiscard]] std::string path() const;
  // The path segments, percent-encoded; empty for an opaque path.
  [[nodiscard]] std::span<const std::string> path_segments() const { return path_; }
  [[nodiscard]] bool has_opaque_path() const { return has_opaque_path_; }
  [[nodiscard]] std::optional<std::string_view> query() const;     // without '?'
  [[nodiscard]] std::optional<std::string_view> fragment() const;  // without '#'
  [[nodiscard]] bool is_special() const;

  // The serialised origin: "scheme://host[:port]" for http, https, ws, wss and ftp (and for a blob
  // URL wrapping an http(s) URL); "null" for opaque origins (file, custom schemes, data, ...).
  [[nodiscard]] std::string origin() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  class Parser;
  Url() = default;
  void serialise();

  std::string href_;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  bool has_opaque_path_ = false;
  std::string opaque_path_;
  std::vector<std::string> path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Same origin by the standard: both origins are tuples (scheme, host, port) and equal. An opaque
// origin is never the same as another URL's, so two "null" origins do not compare equal.
[[nodiscard]] bool same_origin(const Url& a, const Url& b);

// http, https, ws, wss, ftp and file.
[[nodiscard]] bool is_special_scheme(std::string_view scheme);
// 80/443/80/443/21 for the special schemes; none for file and every other scheme.
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

// Percent-decoding to raw bytes ("%zz" and a lone "%" kept as they are, as the standard's
// percent-decode does). The result need not be valid UTF-8.
[[nodiscard]] std::string percent_decode(std::string_view input);

// The standard's percent-encode sets. Every byte above '~' (so all of UTF-8 beyond ASCII) is in
// every set.
enum class PercentEncodeSet {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  application_x_www_form_urlencoded,
};

// Percent-encodes the bytes of `input` that are in `set` as "%XX" (upper-case hex). A space in
// the form set becomes "%20" too: the '+' of form serialisation is the caller's business.
[[nodiscard]] std::string percent_encode(std::string_view input, PercentEncodeSet set);

}  // namespace orvel::support
