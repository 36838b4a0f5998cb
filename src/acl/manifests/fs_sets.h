#pragma once

#include <algorithm>
#include <array>
#include <ranges>
#include <string>
#include <vector>

#include "acl/manifests/checks.h"
#include "acl/manifests/fs_permissions.h"
#include "acl/manifests/table.h"

// The permission sets of "fs" and the assembly of its manifest. Six sets per scope directory pair
// a composite permission (the commands) with one of the directory's scope permissions (the
// entries); "deny-default" groups the two webview-data permissions.
namespace orvel::acl::manifests {

// "allow-" d and `suffix` has the members `first` and "scope-" d and `scope_suffix`.
struct FsSetRule {
  Name suffix;
  Name first;
  Name scope_suffix;
};

struct SetRow {
  Name identifier;
  std::array<Name, 2> members;
};

// clang-format off

inline constexpr auto kFsDirectorySetRules = std::to_array<FsSetRule>({
    // "allow-" d ...         first member    second member: "scope-" d ...
    {"-meta",                 "read-meta",    "-index"},
    {"-meta-recursive",       "read-meta",    "-recursive"},
    {"-read",                 "read-all",     ""},
    {"-read-recursive",       "read-all",     "-recursive"},
    {"-write",                "write-all",    ""},
    {"-write-recursive",      "write-all",    "-recursive"},
});

inline constexpr auto kFsOtherSets = std::to_array<SetRow>({
    {"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}},
});

inline constexpr auto kFsDefaultSet = std::to_array<Name>({
    "create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default",
});

// clang-format on

// The sets in the order of the directories and rules, which is key order.
[[nodiscard]] constexpr std::vector<SetData> fs_sets() {
  std::vector<SetData> sets;
  sets.reserve(kFsScopeDirectories.size() * kFsDirectorySetRules.size() + kFsOtherSets.size());
  for (const FsScopeDirectory& directory : kFsScopeDirectories) {
    for (const FsSetRule& rule : kFsDirectorySetRules) {
      sets.push_back(
          {concat({"allow-", directory.name, rule.suffix}),
           {std::string(rule.first), concat({"scope-", directory.name, rule.scope_suffix})}});
    }
  }
  for (const SetRow& row : kFsOtherSets) {
    sets.push_back({std::string(row.identifier), {row.members.begin(), row.members.end()}});
  }
  return sets;
}

[[nodiscard]] constexpr ManifestData fs_manifest() {
  return {"fs", {kFsDefaultSet.begin(), kFsDefaultSet.end()}, fs_permissions(), fs_sets()};
}

static_assert(kFsDirectorySetRules.size() == 6 && kFsDefaultSet.size() == 3);
static_assert(strictly_ascending(kFsDirectorySetRules, &FsSetRule::suffix));
static_assert(std::ranges::all_of(kFsDirectorySetRules, [](const FsSetRule& rule) {
  return contains(kFsScopeShapes | std::views::transform(&FsScopeShape::suffix), rule.scope_suffix);
}));

}  // namespace orvel::acl::manifests
