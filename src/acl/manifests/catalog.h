/*
 * Gathers the fourteen permission manifests, records the expected size of each, and checks the
 * built data against those sizes and the rules in checks.h. The four group functions build their
 * manifests in the same order as the rows of kManifestCounts, and manifest_catalog runs them at
 * run time and concatenates the results. When ORVEL_EXPAND_TABLES_AT_COMPILE_TIME is set, each
 * group is also built and summarized in a constant evaluation, the four Summary values are joined
 * with followed_by, and static_asserts test the joined result.
 */
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "acl/manifests/checks.h"
#include "acl/manifests/core_sets.h"
#include "acl/manifests/dialog_opener_shell.h"
#include "acl/manifests/fs_sets.h"
#include "acl/manifests/table.h"
#include "acl/manifests/window.h"

// The fourteen manifests in build order, and the checks that span all of them.
namespace orvel::acl::manifests {

// One row of expected sizes per manifest. summarize compares each built manifest against the row
// at its position, so a table edit that changes a size must change its row too.
struct ManifestCounts {
  Name set_name;
  std::size_t permissions;
  std::size_t sets;
  std::size_t default_set_members;
};

// clang-format off
inline constexpr auto kManifestCounts = std::to_array<ManifestCounts>({
    // set name          permissions  sets  members of the default set
    {"core",             0,           0,    9},
    {"core:app",         30,          0,    8},
    {"core:event",       8,           0,    4},
    {"core:image",       10,          0,    5},
    {"core:menu",        44,          0,    22},
    {"core:path",        16,          0,    8},
    {"core:resources",   2,           0,    1},
    {"core:tray",        24,          0,    12},
    {"core:webview",     36,          0,    4},
    {"core:window",      156,         0,    28},
    {"dialog",           10,          0,    3},
    {"fs",               140,         151,  3},
    {"opener",           7,           0,    3},
    {"shell",            10,          0,    1},
});
// clang-format on
static_assert(kManifestCounts.size() == 14);
// Byte order with a prefix first: "core" precedes "core:app", and "core:webview" precedes
// "core:window" because 'e' sorts below 'i'.
static_assert(strictly_ascending(kManifestCounts, &ManifestCounts::set_name),
              "build order must be key order");

// The names of kManifestCounts alone, as an array that summarize searches for a group's first
// manifest and that members_resolve takes as the list of valid set names.
inline constexpr std::array<Name, kManifestCounts.size()> kSetNames = [] {
  std::array<Name, kManifestCounts.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kManifestCounts[i].set_name;
  return names;
}();

// The manifests in build order, in four groups. Each group is checked in a constant evaluation of
// its own: the compiler bounds the work of one evaluation, and "fs" alone is a good part of it.
[[nodiscard]] constexpr std::vector<ManifestData> core_group() {
  // Rows 0 to 9: the umbrella set, the eight core sets in kCoreSetTables order, then
  // "core:window", which sorts after "core:webview".
  std::vector<ManifestData> group;
  group.push_back(core_manifest());
  for (const PerCommandTable& table : kCoreSetTables) group.push_back(per_command_manifest(table));
  group.push_back(per_command_manifest(kWindowTable));
  return group;
}

[[nodiscard]] constexpr std::vector<ManifestData> dialog_group() {
  std::vector<ManifestData> group;
  group.push_back(row_manifest("dialog", kDialogPermissions, kDialogDefaultSet));
  return group;
}

[[nodiscard]] constexpr std::vector<ManifestData> fs_group() {
  std::vector<ManifestData> group;
  group.push_back(fs_manifest());
  return group;
}

[[nodiscard]] constexpr std::vector<ManifestData> opener_shell_group() {
  std::vector<ManifestData> group;
  group.push_back(row_manifest("opener", kOpenerPermissions, kOpenerDefaultSet));
  group.push_back(per_command_manifest(kShellTable));
  return group;
}

[[nodiscard]] inline std::vector<ManifestData> manifest_catalog() {
  std::vector<ManifestData> catalog;
  // The four functions share one type, so the braced list holds function pointers; each call's
  // vector lives through the inner loop, and its manifests are moved out of it.
  for (auto group : {core_group, dialog_group, fs_group, opener_shell_group}) {
    for (ManifestData& manifest : group()) catalog.push_back(std::move(manifest));
  }
  return catalog;
}

// What the checks found in one group, or, added up, in all of them.
struct Summary {
  std::size_t first = 0;  // index of the group's first manifest in kManifestCounts
  std::size_t manifests = 0;
  std::size_t permissions = 0;
  std::size_t sets = 0;
  std::size_t scope_carrying_permissions = 0;
  std::size_t scope_entries = 0;
  // The flags start true, so a group with nothing wrong leaves them true and && can join groups.
  bool counts_as_listed = true;
  bool in_key_order = true;
  bool unambiguous = true;
  bool printable = true;
  bool members_resolve = true;
  bool scopes_without_commands = true;

  // Keeps this group's first index and adds up the counts. counts_as_listed also demands that next
  // start right after this group: core, at index 0 with 10 manifests, must be followed by a group
  // whose first is 10.
  [[nodiscard]] constexpr Summary followed_by(const Summary& next) const {
    return {first,
            manifests + next.manifests,
            permissions + next.permissions,
            sets + next.sets,
            scope_carrying_permissions + next.scope_carrying_permissions,
            scope_entries + next.scope_entries,
            counts_as_listed && next.counts_as_listed && next.first == first + manifests,
            in_key_order && next.in_key_order,
            unambiguous && next.unambiguous,
            printable && next.printable,
            members_resolve && next.members_resolve,
            scopes_without_commands && next.scopes_without_commands};
  }
};

[[nodiscard]] constexpr Summary summarize(const std::vector<ManifestData>& group) {
  Summary summary;
  // A group must not be empty. The position of its first manifest's name in kSetNames is the row
  // where the comparison starts, and a name missing from the list gives 14.
  summary.first = static_cast<std::size_t>(std::ranges::find(kSetNames, group.front().set_name) -
                                           kSetNames.begin());
  for (const ManifestData& manifest : group) {
    const std::size_t row = summary.first + summary.manifests++;
    // at() throws once a group runs past row 13, which a constant evaluation cannot do, so
    // compilation stops there.
    const ManifestCounts& counts = kManifestCounts.at(row);
    summary.counts_as_listed = summary.counts_as_listed && manifest.set_name == counts.set_name &&
                               manifest.permissions.size() == counts.permissions &&
                               manifest.sets.size() == counts.sets &&
                               manifest.default_set.size() == counts.default_set_members;
    summary.permissions += manifest.permissions.size();
    summary.sets += manifest.sets.size();
    summary.scope_carrying_permissions += scope_carrying_permissions(manifest);
    summary.scope_entries += scope_entries(manifest);
    summary.in_key_order = summary.in_key_order && inserted_in_key_order(manifest);
    summary.unambiguous = summary.unambiguous && identifiers_unambiguous(manifest);
    summary.printable = summary.printable && printable_texts(manifest);
    summary.members_resolve = summary.members_resolve && members_resolve(manifest, kSetNames);
    summary.scopes_without_commands =
        summary.scopes_without_commands && scopes_without_commands(manifest);
  }
  return summary;
}

#if ORVEL_EXPAND_TABLES_AT_COMPILE_TIME
inline constexpr Summary kCoreGroup = summarize(core_group());
inline constexpr Summary kDialogGroup = summarize(dialog_group());
inline constexpr Summary kFsGroup = summarize(fs_group());
inline constexpr Summary kOpenerShellGroup = summarize(opener_shell_group());
// Chaining left to right keeps first at 0 and checks that the groups cover rows 0–9, 10, 11 and
// 12–13 with no gap.
inline constexpr Summary kAllManifests =
    kCoreGroup.followed_by(kDialogGroup).followed_by(kFsGroup).followed_by(kOpenerShellGroup);

static_assert(kAllManifests.first == 0 && kAllManifests.manifests == 14);
static_assert(kAllManifests.counts_as_listed, "a manifest differs from kManifestCounts");
static_assert(kAllManifests.in_key_order, "permissions or sets out of key order, or repeated");
static_assert(kAllManifests.unambiguous, "an identifier is empty, holds ':' or names two things");
static_assert(kAllManifests.printable, "a text is not printable ASCII");
static_assert(kAllManifests.members_resolve, "a set member names nothing");
static_assert(kAllManifests.scopes_without_commands, "a permission has commands and scopes");
// 493 is the sum of the permissions column of kManifestCounts, and all 151 sets belong to "fs".
static_assert(kAllManifests.permissions == 493 && kAllManifests.sets == 151);
static_assert(kAllManifests.scope_carrying_permissions == 76 && kAllManifests.scope_entries == 149);
#endif

}  // namespace orvel::acl::manifests
