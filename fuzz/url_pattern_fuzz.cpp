// URL Pattern. The input is a constructor string on its first line and a URL on the second.
// Compiling is deterministic and every component compiles to an anchored expression. A reference
// reading of the documented defaults: for an http(s) URL with a plain host,
// "scheme://host[:port]/*" matches it (username, password, search and hash then match anything).

#include <algorithm>
#include <array>

#include "fuzz_support.h"
#include "support/url_pattern.h"

namespace {

using orvel::fuzz::check;
using orvel::support::Url;
using orvel::support::UrlComponent;
using orvel::support::UrlPattern;

constexpr std::array<UrlComponent, 8> kComponents = {
    UrlComponent::protocol, UrlComponent::username, UrlComponent::password, UrlComponent::hostname,
    UrlComponent::port,     UrlComponent::pathname, UrlComponent::search,   UrlComponent::hash,
};

bool plain_host(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

void check_site_pattern_matches(const Url& url) {
  if (url.scheme() != "http" && url.scheme() != "https") return;
  if (!plain_host(url.host())) return;
  std::string text = std::string(url.scheme()) + "://" + std::string(url.host());
  if (url.port()) text += ":" + std::to_string(*url.port());
  text += "/*";
  const auto pattern = UrlPattern::compile(text);
  check(pattern.ok(), "a site pattern compiles", text);
  check(pattern->test(url), "a site pattern matches every URL of its site",
        text + " " + url.href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = orvel::fuzz::lines_of(orvel::fuzz::text_of(data, size));
  if (lines.empty()) return 0;
  const auto url = lines.size() > 1 ? Url::parse(lines[1]) : Url::parse("https://example.com/");
  if (url) check_site_pattern_matches(*url);

  const auto pattern = UrlPattern::compile(lines[0]);
  if (!pattern) return 0;
  const auto again = UrlPattern::compile(lines[0]);
  check(again.ok(), "compiling is deterministic", lines[0]);
  for (const UrlComponent component : kComponents) {
    const std::string_view regexp = pattern->component_regexp(component);
    check(regexp.starts_with('^') && regexp.ends_with('$'), "a component is anchored", regexp);
    check(again->component_regexp(component) == regexp, "compiling is deterministic", regexp);
  }
  // Custom "(regexp)" groups come only from the compiled-in configuration, and the standard
  // library's matcher may take exponential time on some of them: only plain patterns are tested.
  if (url && lines[0].find('(') == std::string::npos) {
    check(pattern->test(*url) == again->test(*url), "testing is deterministic");
  }
  return 0;
}
