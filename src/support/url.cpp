/*
 * Parses URL text into a Url's parts and rebuilds its href, and answers origin questions about
 * parsed URLs. Url::parse first cleans the raw text, then hands it to Url::Parser, a state machine
 * that reads the text one byte at a time, switching states and sometimes stepping its position
 * back to read a byte again. Once the machine reaches the end, serialise joins scheme, userinfo,
 * host, port, path, query and fragment into href_. The special-scheme table decides which URLs are
 * special and which default ports are dropped. origin and same_origin reduce a URL to a scheme,
 * host and port, looking inside blob URLs.
 */
#include "support/url.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "support/ascii.h"
#include "support/url_detail.h"
#include "support/utf8.h"

namespace orvel::support {

namespace {

struct SchemePort {
  std::string_view scheme;
  std::optional<std::uint16_t> port;
};

// The special schemes and their default ports.
constexpr std::array kSpecialSchemes{
    SchemePort{"ftp", 21},  SchemePort{"file", std::nullopt},
    SchemePort{"http", 80}, SchemePort{"https", 443},
    SchemePort{"ws", 80},   SchemePort{"wss", 443},
};
// Checks the table's shape: six special schemes, with "file" second and having no default port.
static_assert(kSpecialSchemes.size() == 6);
static_assert(kSpecialSchemes[1].scheme == "file" && !kSpecialSchemes[1].port);

// Marks the end of input; every byte is read as unsigned char (0 to 255), so it cannot clash with
// a real byte.
constexpr int kEof = -1;

// One state per step of the basic URL parser; Parser::step switches on the current one.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// The drive letter counts only when nothing else follows it in the segment: "C:/x" and "C:"
// qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool is_single_dot_segment(std::string_view s) {
  return s == "." || equal_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equal_ignoring_ascii_case(s, ".%2e") ||
         equal_ignoring_ascii_case(s, "%2e.") || equal_ignoring_ascii_case(s, "%2e%2e");
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go wherever they are.
std::string clean_input(std::string_view raw) {
  // Everything after this works on the text as returned by to_valid_utf8.
  const std::string valid = to_valid_utf8(raw);
  std::string_view text = valid;
  // Any byte at or below 0x20 is trimmed from the ends, space included; only tab, LF and CR are
  // removed from the middle.
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return std::any_of(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                     [scheme](const SchemePort& entry) { return entry.scheme == scheme; });
}

// Gives nullopt both for a scheme that is not special and for "file", which has no default port.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const SchemePort& entry : kSpecialSchemes) {
    if (entry.scheme == scheme) return entry.port;
  }
  return std::nullopt;
}

// The basic URL parser's state machine over the bytes of the cleaned input. Non-ASCII bytes only
// ever land in buffers or get percent-encoded, so working on bytes matches working on code points.
class Url::Parser {
 public:
  Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

  // Each pass reads the byte at p_, or kEof once p_ reaches the end, and the loop then adds one. A
  // state that sets p_ one lower has the same byte read again in its new state, and this also
  // works at the end, where kEof is read again.
  Result<Url> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (p_ = 0;; ++p_) {
      const int c =
          p_ < size ? static_cast<unsigned char>(input_[static_cast<std::size_t>(p_)]) : kEof;
      if (std::optional<Error> failure = step(c)) return std::move(*failure);
      // Stops after the pass that read kEof, unless that pass moved p_ back below the end.
      if (p_ >= size) break;
    }
    url_.serialise();
    return std::move(url_);
  }

 private:
  bool special() const { return is_special_scheme(url_.scheme_); }
  bool base_is_file() const { return base_ != nullptr && base_->scheme_ == "file"; }

  // Looks at the bytes after the current one, not at the current one.
  bool remaining_starts_with(std::string_view prefix) const {
    const auto from = static_cast<std::size_t>(p_ + 1);
    return from <= input_.size() && std::string_view(input_).substr(from).starts_with(prefix);
  }

  // Gives the text from the current byte on, or an empty view once p_ is past the end.
  std::string_view from_pointer() const {
    const auto from = static_cast<std::size_t>(p_);
    return from <= input_.size() ? std::string_view(input_).substr(from) : std::string_view();
  }

  // The end of an authority or host: EOF, '/', '?', '#', and '\' for special URLs.
  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  }

  void shorten_path() {
    std::vector<std::string>& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) path.pop_back();
  }

  void start_query() {
    url_.query_ = "";
    state_ = State::query;
  }

  void start_fragment() {
    url_.fragment_ = "";
    state_ = State::fragment;
  }

  // On success the buffer is emptied; on failure it keeps what it held, since the error ends the
  // parse.
  std::optional<Error> set_host_from_buffer() {
    Result<std::string> host = url_detail::parse_host(buffer_, !special());
    if (!host) return std::move(host).error();
    url_.host_ = std::move(host).value();
    buffer_.clear();
    return std::nullopt;
  }

  std::optional<Error> step(int c) {
    switch (state_) {
      // A leading letter starts a scheme, lowercased as it is read; anything else is read again as
      // a reference with no scheme.
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer_ += ascii_lower(static_cast<char>(c));
          state_ = State::scheme;
        } else {
          state_ = State::no_scheme;
          --p_;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_ += ascii_lower(static_cast<char>(c));
        } else if (c == ':') {
          url_.scheme_ = std::move(buffer_);
          buffer_.clear();
          if (url_.scheme_ == "file") {
            state_ = State::file;
          } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state_ = State::special_relative_or_authority;
          } else if (special()) {
            state_ = State::special_authority_slashes;
          } else if (remaining_starts_with("/")) {
            state_ = State::path_or_authority;
            ++p_;
          } else {
            // A non-special scheme followed by anything but '/' has an opaque path, as "mailto:x".
            url_.has_opaque_path_ = true;
            state_ = State::opaque_path;
          }
        } else {
          // Not a scheme after all: start over as a reference.
          buffer_.clear();
          state_ = State::no_scheme;
          // Setting -1 lets the loop's increment restart at byte 0, so "ab/c" gets reread as a
          // relative reference.
          p_ = -1;
        }
        break;

      case State::no_scheme:
        if (base_ == nullptr) return make_error("relative URL without a base");
        // Against a base with an opaque path, only a lone fragment such as "#x" can be resolved;
        // it keeps the base's path and query.
        if (base_->has_opaque_path_ && c != '#') {
          return make_error("relative URL against a base with an opaque path");
        }
        if (base_->has_opaque_path_) {
          url_.scheme_ = base_->scheme_;
          url_.has_opaque_path_ = true;
          url_.opaque_path_ = base_->opaque_path_;
          url_.query_ = base_->query_;
          start_fragment();
        } else {
          state_ = base_->scheme_ == "file" ? State::file : State::relative;
          --p_;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && remaining_starts_with("/")) {
          state_ = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          state_ = State::relative;
          --p_;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          state_ = State::path;
          --p_;
        }
        break;

      case State::relative:
        // Reading kEof here leaves the URL holding only the base's scheme; "?q" keeps the base's
        // path and swaps in the new query; any other byte drops the last segment of the base path
        // and reads a relative path.
        url_.scheme_ = base_->scheme_;
        if (c == '/' || (special() && c == '\\')) {
          state_ = State::relative_slash;
        } else {
          url_.username_ = base_->username_;
          url_.password_ = base_->password_;
          url_.host_ = base_->host_;
          url_.port_ = base_->port_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != kEof) {
            url_.query_.reset();
            shorten_path();
            state_ = State::path;
            --p_;
          }
        }
        break;

      case State::relative_slash:
        // For special URLs both '/' and '\' after the first slash lead to the authority; "//" and
        // "\\" mean the same.
        if (special() && (c == '/' || c == '\\')) {
          state_ = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state_ = State::authority;
        } else {
          url_.username_ = base_->username_;
          url_.password_ = base_->password_;
          url_.host_ = base_->host_;
          url_.port_ = base_->port_;
          state_ = State::path;
          --p_;
        }
        break;

      // Whether or not a second '/' is present, the parser moves to skipping slashes; with one,
      // the loop skips it.
      case State::special_authority_slashes:
        state_ = State::special_authority_ignore_slashes;
        if (c == '/' && remaining_starts_with("/")) {
          ++p_;
        } else {
          --p_;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state_ = State::authority;
          --p_;
        }
        break;

      case State::authority:
        if (c == '@') {
          // A second '@' puts "%40" ahead of the bytes read since the first one, so that earlier
          // sign also becomes part of the userinfo.
          if (at_sign_seen_) buffer_.insert(0, "%40");
          at_sign_seen_ = true;
          for (const char ch : buffer_) {
            // Only the first ':' across all the userinfo splits user from password; later ones are
            // encoded into the password.
            if (ch == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            url_detail::append_percent_encoded(
                password_token_seen_ ? url_.password_ : url_.username_,
                static_cast<unsigned char>(ch), PercentEncodeSet::userinfo);
          }
          buffer_.clear();
        } else if (ends_authority(c)) {
          if (at_sign_seen_ && buffer_.empty()) return make_error("empty host");
          // Back to the start of the host, which is all the buffer holds.
          p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
          buffer_.clear();
          state_ = State::host;
        } else {
          buffer_ += static_cast<char>(c);
        }
        break;

      case State::host:
        // A ':' between '[' and ']' belongs to an IPv6 literal, not to a port.
        if (c == ':' && !inside_brackets_) {
          if (buffer_.empty()) return make_error("empty host");
          if (auto failure = set_host_from_buffer()) return failure;
          state_ = State::port;
        } else if (ends_authority(c)) {
          --p_;
          if (special() && buffer_.empty()) return make_error("empty host");
          if (auto failure = set_host_from_buffer()) return failure;
          state_ = State::path_start;
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          buffer_ += static_cast<char>(c);
        }
        break;

      case State::port:
        // Digits build up in the buffer; the port is checked only when the authority ends.
        if (is_digit(c)) {
          buffer_ += static_cast<char>(c);
        } else if (ends_authority(c)) {
          if (!buffer_.empty()) {
            std::uint32_t port = 0;
            for (const char digit : buffer_) {
              // The check runs after every digit, so a long run of digits fails before the value
              // can wrap; a leading zero is accepted ("080" becomes 80).
              port = port * 10 + static_cast<std::uint32_t>(digit - '0');
              if (port > 65535) return make_error("invalid port number");
            }
            if (default_port(url_.scheme_) == port) {
              url_.port_.reset();
            } else {
              url_.port_ = static_cast<std::uint16_t>(port);
            }
            buffer_.clear();
          }
          state_ = State::path_start;
          --p_;
        } else {
          return make_error("invalid port number");
        }
        break;

      case State::file:
        url_.scheme_ = "file";
        url_.host_ = "";
        if (c == '/' || c == '\\') {
          state_ = State::file_slash;
        } else if (base_is_file()) {
          url_.host_ = base_->host_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != kEof) {
            url_.query_.reset();
            // A relative path that starts with a drive letter replaces the base path instead of
            // resolving against it.
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path();
            } else {
              url_.path_.clear();  // a drive letter starts the path afresh
            }
            state_ = State::path;
            --p_;
          }
        } else {
          state_ = State::path;
          --p_;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state_ = State::file_host;
        } else {
          // A single slash keeps the base's host, and its drive letter, as the comment below
          // shows.
          if (base_is_file()) {
            url_.host_ = base_->host_;
            // "/x" against "file:///C:/a" stays on drive C:.
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
                is_normalized_windows_drive_letter(base_->path_[0])) {
              url_.path_.push_back(base_->path_[0]);
            }
          }
          state_ = State::path;
          --p_;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p_;
          // Only kEof, '/', '\', '?' and '#' end a file host; an empty host or "localhost" leaves
          // an empty host.
          if (is_windows_drive_letter(buffer_)) {
            // "file://C:/x": the drive letter is the first segment, kept in the buffer for the
            // path state.
            state_ = State::path;
          } else if (buffer_.empty()) {
            url_.host_ = "";
            state_ = State::path_start;
          } else {
            if (auto failure = set_host_from_buffer()) return failure;
            if (url_.host_ == "localhost") url_.host_ = "";
            state_ = State::path_start;
          }
        } else {
          buffer_ += static_cast<char>(c);
        }
        break;

      case State::path_start:
        if (special()) {
          state_ = State::path;
          // For special URLs the slash that starts the path is consumed here; any other byte is
          // read again as the first byte of a segment.
          if (c != '/' && c != '\\') --p_;
        } else if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          state_ = State::path;
          if (c != '/') --p_;
        }
        break;

      case State::path: {
        const bool slash = c == '/' || (special() && c == '\\');
        if (c == kEof || slash || c == '?' || c == '#') {
          // Dot segments are dropped. A trailing one leaves an empty last segment: "/a/b/.." gives
          // the path ["a",""], which serialises as "/a/".
          if (is_double_dot_segment(buffer_)) {
            shorten_path();
            if (!slash) url_.path_.emplace_back();
          } else if (is_single_dot_segment(buffer_)) {
            if (!slash) url_.path_.emplace_back();
          } else {
            // The first segment of a file path that is a drive letter is normalized: "C|" becomes
            // "C:".
            if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
              buffer_[1] = ':';
            }
            url_.path_.push_back(std::move(buffer_));
          }
          buffer_.clear();
          if (c == '?') start_query();
          if (c == '#') start_fragment();
        } else {
          // Bytes of a segment are percent-encoded as they arrive, so the dot tests compare
          // encoded text such as "%2e".
          url_detail::append_percent_encoded(buffer_, static_cast<unsigned char>(c),
                                             PercentEncodeSet::path);
        }
        break;
      }

      case State::opaque_path:
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c == ' ') {
          // A space right before the query or fragment is encoded so that it survives as part of
          // the path when those are removed.
          url_.opaque_path_ +=
              remaining_starts_with("?") || remaining_starts_with("#") ? "%20" : " ";
        } else if (c != kEof) {
          url_detail::append_percent_encoded(url_.opaque_path_, static_cast<unsigned char>(c),
                                             PercentEncodeSet::c0_control);
        }
        break;

      case State::query:
        if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          // start_query set query_ to an empty string, so dereferencing it is valid in this state;
          // special URLs use their own encode set.
          url_detail::append_percent_encoded(
              *url_.query_, static_cast<unsigned char>(c),
              special() ? PercentEncodeSet::special_query : PercentEncodeSet::query);
        }
        break;

      case State::fragment:
        if (c != kEof) {
          url_detail::append_percent_encoded(*url_.fragment_, static_cast<unsigned char>(c),
                                             PercentEncodeSet::fragment);
        }
        break;
    }
    return std::nullopt;
  }

  // The cleaned input; positions in p_ and buffer lengths count its bytes.
  const std::string input_;
  const Url* base_;
  Url url_;
  State state_ = State::scheme_start;
  // Signed so that it can be set to -1 and then incremented back to 0.
  std::ptrdiff_t p_ = 0;
  // Holds, one after another, the scheme, the raw authority, the host, the port digits and each
  // path segment; each state empties it before the next part begins.
  std::string buffer_;
  bool at_sign_seen_ = false;
  // True between '[' and ']' while reading a host.
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

// The base is only read, and is needed only until the call returns.
Result<Url> Url::parse(std::string_view input, const Url* base) {
  return Parser(clean_input(input), base).run();
}

void Url::serialise() {
  href_ = scheme_ + ":";
  if (host_) {
    href_ += "//";
    // The '@' is written only if there is a user name or a password; an empty password loses its
    // ':'.
    if (!username_.empty() || !password_.empty()) {
      href_ += username_;
      if (!password_.empty()) href_ += ":" + password_;
      href_ += '@';
    }
    href_ += *host_;
    if (port_) href_ += ":" + std::to_string(*port_);
  } else if (!has_opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    // "/." keeps a path that starts with "//" from reading as an authority when parsed again.
    href_ += "/.";
  }
  href_ += path();
  if (query_) href_ += "?" + *query_;
  if (fragment_) href_ += "#" + *fragment_;
}

std::string_view Url::host() const {
  // Having no host and having an empty host both give an empty view here.
  return host_ ? std::string_view(*host_) : std::string_view();
}

std::optional<std::uint16_t> Url::port_or_default() const {
  return port_ ? port_ : default_port(scheme_);
}

std::string Url::path() const {
  // A path that is not opaque serialises as "/" plus each segment; with no segments it is empty.
  if (has_opaque_path_) return opaque_path_;
  std::string out;
  for (const std::string& segment : path_) out += "/" + segment;
  return out;
}

std::optional<std::string_view> Url::query() const {
  if (!query_) return std::nullopt;
  return std::string_view(*query_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!fragment_) return std::nullopt;
  return std::string_view(*fragment_);
}

bool Url::is_special() const {
  return is_special_scheme(scheme_);
}

namespace {

// The special schemes other than "file".
bool has_tuple_origin(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp";
}

// The URL whose origin stands for `url`'s: itself, or what a blob URL wraps; none when opaque.
std::optional<Url> origin_source(const Url& url) {
  if (url.scheme() == "blob") {
    // The blob's path is parsed again with no base; if that fails, or if the scheme is not http or
    // https, the origin is opaque.
    Result<Url> inner = Url::parse(url.path());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return std::move(inner).value();
    }
    return std::nullopt;
  }
  if (has_tuple_origin(url.scheme())) return url;
  return std::nullopt;
}

}  // namespace

std::string Url::origin() const {
  const std::optional<Url> source = origin_source(*this);
  // An opaque origin serialises as the text "null".
  if (!source) return "null";
  std::string out = std::string(source->scheme()) + "://" + std::string(source->host());
  // The port is written only when port() gives one.
  if (source->port()) out += ":" + std::to_string(*source->port());
  return out;
}

bool same_origin(const Url& a, const Url& b) {
  const std::optional<Url> x = origin_source(a);
  const std::optional<Url> y = origin_source(b);
  // Two opaque origins never match, not even a URL with itself.
  return x && y && x->scheme() == y->scheme() && x->host() == y->host() && x->port() == y->port();
}

}  // namespace orvel::support
