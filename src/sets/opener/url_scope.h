#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"
#include "support/wildcard.h"

namespace orvel::sets::opener {

// Which "with" values of a call an entry covers: absent, only calls without "with"; a text, only
// calls whose "with" equals it; true, every call; false, none.
using AppRule = std::variant<std::monostate, std::string, bool>;

// {"url": pattern}: the pattern is a wildcard matched against the whole URL as the page sent it,
// letter case included; "*" crosses "/" and "\", and a separator in the pattern matches either.
struct UrlEntry {
  support::WildcardPattern pattern;
  AppRule app;
};

// {"path": path}: the opener's entries for files. Never matches a URL.
struct PathEntry {
  std::string path;
  AppRule app;
};

using ScopeEntry = std::variant<UrlEntry, PathEntry>;

// The entries in force for one call: its command scope together with the opener's global scope.
struct UrlScope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

// One scope value of the permission data as an entry: a map with "url" (text), else with "path"
// (text), each with an optional "app" (text, boolean or null). The failure text is what the caller
// reports after "error deserializing scope: ".
[[nodiscard]] support::Result<ScopeEntry> convert_scope_entry(const nlohmann::json& value);

// No deny entry matches the call and some allow entry does.
[[nodiscard]] bool may_open(const UrlScope& scope, std::string_view url,
                            const std::optional<std::string>& with);

// The answer of an open_url call that the scope refuses.
[[nodiscard]] std::string open_url_refusal(std::string_view url,
                                           const std::optional<std::string>& with);

}  // namespace orvel::sets::opener
