#pragma once

#include <array>

#include "acl/manifests/checks.h"
#include "acl/manifests/table.h"

// The service sets "dialog", "opener" and "shell". "dialog" and "opener" break the per-command rule
// and are written out row by row, in key order; "shell" follows it.
namespace orvel::acl::manifests {

// clang-format off

// "dialog". "ask" and "confirm" are message dialogs, so their permissions allow and deny "message".
inline constexpr auto kDialogCommands = std::to_array<Name>({
    "message", "open", "save",
});
inline constexpr auto kDialogPermissions = std::to_array<PermissionRow>({
    // identifier        commands.allow  commands.deny
    {"allow-ask",        {"message"},    {}},
    {"allow-confirm",    {"message"},    {}},
    {"allow-message",    {"message"},    {}},
    {"allow-open",       {"open"},       {}},
    {"allow-save",       {"save"},       {}},
    {"deny-ask",         {},             {"message"}},
    {"deny-confirm",     {},             {"message"}},
    {"deny-message",     {},             {"message"}},
    {"deny-open",        {},             {"open"}},
    {"deny-save",        {},             {"save"}},
});
inline constexpr auto kDialogDefaultSet = std::to_array<Name>({
    "allow-message", "allow-save", "allow-open",
});

// "opener". "allow-default-urls" grants no command; its entries are the URLs "open_url" may open.
inline constexpr auto kOpenerCommands = std::to_array<Name>({
    "open_path", "open_url", "reveal_item_in_dir",
});
inline constexpr auto kDefaultUrls = std::to_array<ScopeEntryRow>({
    {"url", "mailto:*"}, {"url", "tel:*"}, {"url", "http://*"}, {"url", "https://*"},
});
inline constexpr auto kOpenerPermissions = std::to_array<PermissionRow>({
    // identifier                 commands.allow          commands.deny           scope.allow
    {"allow-default-urls",        {},                     {},                     kDefaultUrls},
    {"allow-open-path",           {"open_path"},          {}},
    {"allow-open-url",            {"open_url"},           {}},
    {"allow-reveal-item-in-dir",  {"reveal_item_in_dir"}, {}},
    {"deny-open-path",            {},                     {"open_path"}},
    {"deny-open-url",             {},                     {"open_url"}},
    {"deny-reveal-item-in-dir",   {},                     {"reveal_item_in_dir"}},
});
inline constexpr auto kOpenerDefaultSet = std::to_array<Name>({
    "allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls",
});

// "shell": per-command permissions; the default set grants "open" alone.
inline constexpr auto kShellCommands = std::to_array<Name>({
    "execute", "kill", "open", "spawn", "stdin_write",
});
inline constexpr auto kShellDefaultSet = std::to_array<Name>({
    "allow-open",
});

// clang-format on

static_assert(kDialogPermissions.size() == 10 && kDialogDefaultSet.size() == 3);
static_assert(well_formed(kDialogPermissions, kDialogCommands, kDialogDefaultSet));

static_assert(kDefaultUrls.size() == 4);
static_assert(kOpenerPermissions.size() == 7 && kOpenerDefaultSet.size() == 3);
static_assert(well_formed(kOpenerPermissions, kOpenerCommands, kOpenerDefaultSet));

inline constexpr PerCommandTable kShellTable{"shell", kShellCommands, kShellDefaultSet};
static_assert(kShellCommands.size() == 5 && kShellDefaultSet.size() == 1);
static_assert(well_formed(kShellTable));

}  // namespace orvel::acl::manifests
