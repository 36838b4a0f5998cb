/*
 * Turns scope values of the permission data into URL or path entries and decides open_url calls
 * against them. convert_scope_entry reads "app" first, then prefers "url" over "path", and
 * compiles a URL pattern once here, so later checks only run matches. may_open consults the deny
 * list before the allow list, both through any_matches, and open_url_refusal builds the answer
 * when may_open says no.
 */
#include "sets/opener/url_scope.h"

#include <algorithm>
#include <utility>

namespace orvel::sets::opener {
namespace {

// One text answers a value that is not a map, a bad "app" and a map with neither text member, so
// the caller cannot tell these apart.
constexpr std::string_view kNoVariant = "data did not match any variant of untagged enum Entry";

constexpr support::WildcardOptions kUrlPatternOptions{
    .case_sensitive = true,
    .literal_separator = false,
    .backslash_is_separator = true,
};

// The "app" member; nullopt when it has the wrong type.
std::optional<AppRule> read_app(const nlohmann::json& entry) {
  const auto found = entry.find("app");
  // A missing or null "app" gives the monostate rule, which covers only calls without "with".
  if (found == entry.end() || found->is_null()) return AppRule{};
  if (found->is_string()) return AppRule{found->get<std::string>()};
  if (found->is_boolean()) return AppRule{found->get<bool>()};
  return std::nullopt;
}

// The text under `key`; nullptr when it is missing or not text.
const nlohmann::json* text_member(const nlohmann::json& entry, std::string_view key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? &*found : nullptr;
}

// Example: the rule "viewer" covers with="viewer" but neither with="other" nor a call without
// "with"; the rule true covers all three.
bool covers(const AppRule& rule, const std::optional<std::string>& with) {
  if (std::holds_alternative<std::monostate>(rule)) return !with;
  if (const auto* app = std::get_if<std::string>(&rule)) return with && *with == *app;
  return std::get<bool>(rule);
}

bool matches(const ScopeEntry& entry, std::string_view url,
             const std::optional<std::string>& with) {
  // A PathEntry fails get_if, so it yields false here.
  const auto* url_entry = std::get_if<UrlEntry>(&entry);
  return url_entry && url_entry->pattern.matches(url) && covers(url_entry->app, with);
}

bool any_matches(const std::vector<ScopeEntry>& entries, std::string_view url,
                 const std::optional<std::string>& with) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const ScopeEntry& entry) { return matches(entry, url, with); });
}

}  // namespace

support::Result<ScopeEntry> convert_scope_entry(const nlohmann::json& value) {
  if (!value.is_object()) return support::make_error(std::string(kNoVariant));
  auto app = read_app(value);
  if (!app) return support::make_error(std::string(kNoVariant));
  // A URL entry is tried first, so a map with both members is a URL entry.
  if (const auto* url = text_member(value, "url")) {
    auto pattern = support::WildcardPattern::compile(url->get<std::string>(), kUrlPatternOptions);
    if (!pattern) return std::move(pattern).error();
    return ScopeEntry{UrlEntry{std::move(pattern).value(), std::move(*app)}};
  }
  if (const auto* path = text_member(value, "path")) {
    return ScopeEntry{PathEntry{path->get<std::string>(), std::move(*app)}};
  }
  return support::make_error(std::string(kNoVariant));
}

bool may_open(const UrlScope& scope, std::string_view url, const std::optional<std::string>& with) {
  // An empty allow list refuses every call, whatever the deny list holds.
  return !any_matches(scope.deny, url, with) && any_matches(scope.allow, url, with);
}

std::string open_url_refusal(std::string_view url, const std::optional<std::string>& with) {
  std::string text = "Not allowed to open url ";
  text.append(url);
  if (with) text.append(" with ").append(*with);
  return text;
}

}  // namespace orvel::sets::opener
