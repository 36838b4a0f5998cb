/*
 * Compiles a URL pattern text into one regular expression per component and tests parsed URLs
 * against them. compile checks that the text is UTF-8 and splits it with the constructor-string
 * parser. It fills in defaults for absent components and clears a special scheme's default port.
 * It then compiles each component with its own canonicaliser and options: protocol through port
 * first, because whether the compiled protocol matches a special scheme decides how the pathname
 * is canonicalised. test lines up a URL's eight values in the index order of components_, and
 * every component's expression must match its whole value.
 */
#include "support/url_pattern.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace orvel::support {

using namespace url_pattern_detail;

namespace {

// Indexed by component index and used only to name the failing component in compile errors; the
// static_asserts tie this order to the kXxx indexes and to the UrlComponent enumerators, which
// component_regexp casts straight to an index.
constexpr std::array<std::string_view, kComponentCount> kComponentNames{
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash",
};
static_assert(kComponentNames[kHostname] == "hostname");
static_assert(kComponentNames[kHash] == "hash");
static_assert(static_cast<std::size_t>(UrlComponent::hostname) == kHostname);
static_assert(static_cast<std::size_t>(UrlComponent::hash) == kHash);

// A protocol pattern that matches any of these, such as "http{s}?" or "*", gets a hierarchical
// pathname and an implied "/" path.
constexpr std::array<std::string_view, 6> kSpecialSchemes{"ftp",   "file", "http",
                                                          "https", "ws",   "wss"};

// The standard compiles to ECMAScript expressions. libstdc++'s default matcher recurses once per
// character, which a long page URL turns into a stack overflow; its polynomial matcher does not.
constexpr std::regex::flag_type kRegexFlags =
#if defined(__GLIBCXX__)
    std::regex::ECMAScript | std::regex_constants::__polynomial;
#else
    std::regex::ECMAScript;
#endif

// A pattern whose hostname starts with an IPv6 literal is canonicalised as one.
bool is_ipv6_hostname_pattern(std::string_view input) {
  // The second character is read only in the '{' or '\' case, so a single character, even "[",
  // gives false; "[::1]", "{[::1]}" and "\[::1]" give true.
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

std::string strip_prefix(std::string value, char c) {
  if (!value.empty() && value.front() == c) value.erase(0, 1);
  return value;
}

std::string strip_suffix(std::string value, char c) {
  if (!value.empty() && value.back() == c) value.pop_back();
  return value;
}

}  // namespace

namespace url_pattern_detail {

bool Component::matches(std::string_view input) const {
  // regex_match requires the whole input to match; a regex_error raised while matching, such as
  // one for complexity, counts as a non-match instead of reaching test().
  try {
    return std::regex_match(input.begin(), input.end(), regexp);
  } catch (const std::regex_error&) {
    return false;
  }
}

Result<Component> compile_component(std::string_view input, const EncodingCallback& encode,
                                    const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return std::move(parts).error();
  Component component;
  component.regexp_source = generate_regular_expression(parts.value(), options);
  const auto refused = [&] {
    return make_error("invalid regular expression " + component.regexp_source);
  };
  // Checked before std::regex sees the source, so back-references and large counts are refused
  // without being compiled; this refusal and a compile failure give the same message.
  if (!regexp_within_limits(component.regexp_source)) return refused();
  try {
    component.regexp = std::regex(component.regexp_source, kRegexFlags);
  } catch (const std::regex_error&) {
    return refused();
  }
  return component;
}

bool matches_special_scheme(const Component& protocol) {
  return std::any_of(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                     [&](std::string_view scheme) { return protocol.matches(scheme); });
}

}  // namespace url_pattern_detail

Result<UrlPattern> UrlPattern::compile(std::string_view text) {
  const auto fail = [&](std::string_view reason) {
    return make_error("invalid URL pattern `" + std::string(text) + "`: " + std::string(reason));
  };
  const auto code_points = decode_utf8_strict(text);
  if (!code_points) return fail("not valid UTF-8");
  auto parsed = parse_constructor_string(*code_points);
  if (!parsed) return fail(parsed.error().message);
  PatternInit init = std::move(parsed).value();
  // Dereferencing init[kProtocol] below relies on this check.
  if (!init[kProtocol]) return fail("no protocol, and there is no base URL");

  // Unspecified query and fragment match anything, and so does a bare root path.
  for (const auto index : {kSearch, kHash}) {
    if (!init[index] || init[index]->empty()) init[index] = "*";
  }
  if (!init[kPathname] || init[kPathname]->empty() || *init[kPathname] == "/") {
    init[kPathname] = "*";
  }

  // The standard's processing of a pattern dictionary, then its defaults.
  init[kProtocol] = strip_suffix(*init[kProtocol], ':');
  init[kSearch] = strip_prefix(*init[kSearch], '?');
  init[kHash] = strip_prefix(*init[kHash], '#');
  // What is still unset here (username, password, and hostname or port when the constructor string
  // gave none) matches anything.
  for (auto& component : init) {
    if (!component) component = "*";
  }
  const std::string& protocol = *init[kProtocol];
  // The port text is compared before canonicalisation, so only the exact decimal spelling of the
  // default port becomes "". That is the value test() feeds when url.port() is empty.
  if (const auto port = default_port(protocol);
      is_special_scheme(protocol) && port && *init[kPort] == std::to_string(*port)) {
    init[kPort] = std::string();
  }

  UrlPattern pattern;
  pattern.text_ = std::string(text);
  // Captures init and pattern by reference. On failure the error names the component, for example
  // "hostname: invalid hostname ...".
  const auto compile_into = [&](std::size_t index, const EncodingCallback& encode,
                                const PatternOptions& options) -> Status {
    auto component = compile_component(*init[index], encode, options);
    if (!component) {
      return fail(std::string(kComponentNames[index]) + ": " + component.error().message);
    }
    pattern.components_[index] = std::move(component).value();
    return Unit{};
  };

  struct Step {
    std::size_t index;
    EncodingCallback encode;
    PatternOptions options;
  };
  const std::string& hostname = *init[kHostname];
  // The hostname canonicaliser is chosen from the raw hostname text, before any part of it is
  // parsed.
  const std::array<Step, 5> authority_steps{{
      {kProtocol, canonicalize_protocol, kDefaultOptions},
      {kUsername, canonicalize_username, kDefaultOptions},
      {kPassword, canonicalize_password, kDefaultOptions},
      {kHostname,
       is_ipv6_hostname_pattern(hostname) ? canonicalize_ipv6_hostname : canonicalize_hostname,
       kHostnameOptions},
      {kPort, canonicalize_port, kDefaultOptions},
  }};
  for (const Step& step : authority_steps) {
    if (auto status = compile_into(step.index, step.encode, step.options); !status) {
      return std::move(status).error();
    }
  }
  // The pathname of a special scheme has segments; any other is opaque text.
  const bool special = matches_special_scheme(pattern.components_[kProtocol]);
  const std::array<Step, 3> path_steps{{
      special ? Step{kPathname, canonicalize_pathname, kPathnameOptions}
              : Step{kPathname, canonicalize_opaque_pathname, kDefaultOptions},
      {kSearch, canonicalize_search, kDefaultOptions},
      {kHash, canonicalize_hash, kDefaultOptions},
  }};
  for (const Step& step : path_steps) {
    if (auto status = compile_into(step.index, step.encode, step.options); !status) {
      return std::move(status).error();
    }
  }
  return pattern;
}

bool UrlPattern::test(const Url& url) const {
  const auto port = url.port();
  // Same order as the component indexes. A missing port, query or fragment becomes "", which the
  // "*" default matches but a pattern such as "8080" does not.
  const std::array<std::string, kComponentCount> values{
      std::string(url.scheme()),
      std::string(url.username()),
      std::string(url.password()),
      std::string(url.host()),
      port ? std::to_string(*port) : std::string(),
      url.path(),
      std::string(url.query().value_or("")),
      std::string(url.fragment().value_or("")),
  };
  // Stops at the first component that does not match.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!components_[i].matches(values[i])) return false;
  }
  return true;
}

}  // namespace orvel::support
