#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_paths.h"
#include "sets/path/base_directory.h"
#include "support/mutex.h"
#include "support/result.h"
#include "support/wildcard.h"

// The file-system scope: which paths the fs commands may touch. It starts empty and only the
// user's picks in dialogs and drops on a window add to it, so every path is forbidden until
// then. Paths are always judged by where they really lead (canonical_path), never by their text.
namespace orvel::sets::fs {

enum class ScopeVerdict { forbidden, allowed, neither };

// Patterns read canonical POSIX paths: letter case counts (Linux file systems tell "a" from "A"),
// "*", "?" and "[...]" stay within one name, "**" spans whole names, "/" is the only separator
// ("\" is an ordinary character of a POSIX name), and a leading "." needs no special pattern.
inline constexpr support::WildcardOptions kScopePatternOptions{
    .case_sensitive = true, .literal_separator = true, .backslash_is_separator = false};

// `text` as a pattern that matches exactly that text: "?", "*", "[" and "]" each in brackets.
[[nodiscard]] std::string escape_pattern(std::string_view text);

// Path variables of a scope entry ("$APPDATA/**") replaced by their base directories: the first
// name, when it is exactly a path variable, becomes its directory; later ".." names are dropped;
// the rest is joined by the Windows joining rule. The answer is page path text. Fails with the
// resolver's error ("unknown path") when the directory cannot be found. A first name that is no
// path variable ("$LOG", "$appdata") stays as it is.
[[nodiscard]] support::Result<std::string> expand_path_variables(
    std::string_view path, const path::BaseDirectories& directories);

// Compiled patterns, each text once. Not locked: FsScope guards its own.
class PatternList {
 public:
  // Adds `pattern` with its wildcards active; fails for a pattern the matcher refuses.
  [[nodiscard]] support::Status add(std::string_view pattern);
  [[nodiscard]] bool matches(const platform::CanonicalPath& path) const;
  [[nodiscard]] std::size_t size() const { return patterns_.size(); }

 private:
  std::set<std::string, std::less<>> texts_;
  std::vector<support::WildcardPattern> patterns_;
};

// The scope of one fs call, made from the path entries of the call's global and command scopes.
struct CallScope {
  PatternList allowed;
  PatternList forbidden;

  [[nodiscard]] ScopeVerdict test(const platform::CanonicalPath& path) const;
};

// Builds a call scope from scope-entry paths. Each entry is expanded; one that does not expand,
// or that names a path Linux cannot have, is left out. An absolute entry adds its patterns as
// written and, where its longest existing ancestor resolves, on that ancestor's real location
// (so that entries still match when a folder on the way is a link); wildcards stay wildcards.
// Fails only for an entry that is not a valid pattern.
[[nodiscard]] support::Result<CallScope> build_call_scope(std::span<const std::string> allow,
                                                          std::span<const std::string> deny,
                                                          const path::BaseDirectories& directories);

// The application's file-system scope, shared by the main thread (dialogs, drops) and the fs
// commands on worker threads. A test never sees half of one admission.
class FsScope {
 public:
  static constexpr std::string_view kServiceName = "file-system scope";
  FsScope() = default;
  FsScope(const FsScope&) = delete;
  FsScope& operator=(const FsScope&) = delete;

  // Admits exactly one file, where it really lies (it need not exist yet: a save dialog's pick).
  [[nodiscard]] support::Status admit_file(const std::filesystem::path& path);
  // Admits a folder and what is directly inside it, or everything below it when `recursive`.
  [[nodiscard]] support::Status admit_folder(const std::filesystem::path& path, bool recursive);
  // A path dropped on a window: an existing file as a file, anything else as a folder,
  // recursively. The caller ignores a failure and goes on with the next dropped path.
  [[nodiscard]] support::Status admit_dropped(const std::filesystem::path& path);

  // Allowed when an admitted pattern matches; the application scope forbids nothing.
  [[nodiscard]] ScopeVerdict test(const platform::CanonicalPath& path) const;

 private:
  [[nodiscard]] support::Status admit(const std::filesystem::path& path, std::string_view contents);

  // A plain mutex: a reader-preferring shared lock could starve admissions while fs commands run.
  mutable support::Mutex mutex_;
  PatternList allowed_ ORVEL_GUARDED_BY(mutex_);
};

// The gate of every path-taking fs command. Resolves `path` (canonical_path) and tests it
// against both scopes: forbidden by the call scope, or allowed by neither, is
// "forbidden path: {shown}". Answers the canonical path, which is the file that was judged and
// so the one the command must work on.
[[nodiscard]] support::Result<std::filesystem::path> check_path(const std::filesystem::path& path,
                                                                std::string_view shown,
                                                                const FsScope& scope,
                                                                const CallScope& call_scope);

// The same for page path text (after any base directory has been applied): the boundary's
// refusals (drive, UNC, verbatim, device, NUL) first, then check_path with the text as shown.
[[nodiscard]] support::Result<std::filesystem::path> check_page_path(std::string_view page_path,
                                                                     const FsScope& scope,
                                                                     const CallScope& call_scope);

}  // namespace orvel::sets::fs
