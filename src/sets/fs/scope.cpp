/*
 * Builds and applies the wildcard patterns that decide whether a canonical path may be used. Scope
 * entries have base-directory variables expanded, are turned into native paths and are compiled as
 * written, and, when absolute and resolvable, also as their canonical location. CallScope holds
 * the allow and deny lists built for one call. FsScope holds the patterns admitted at run time for
 * picked files, folders and drops, under its own mutex. check_path canonicalizes a path and
 * requires that the call scope not forbid it and that one of the two scopes allow it.
 */
#include "sets/fs/scope.h"

#include <optional>
#include <system_error>
#include <utility>

#include "support/utf8.h"
#include "support/windows_path.h"

namespace orvel::sets::fs {
namespace {

namespace winpath = support::winpath;

support::Error forbidden(std::string_view shown) {
  return support::make_error("forbidden path: " + std::string(shown));
}

// The canonical text with its existing part escaped and the names that do not exist kept as
// written, so that wildcards of a scope entry keep working below a real folder.
std::string pattern_on_real_location(const platform::CanonicalPath& path) {
  const std::string& text = path.text();
  std::size_t split = text.size();
  // Each missing name follows a "/" of its own, so the search never runs off the front.
  for (std::size_t i = 0; i < path.missing_names(); ++i) split = text.rfind('/', split - 1);
  return escape_pattern(text.substr(0, split)) + text.substr(split);
}

// The patterns one scope entry adds to `list`.
support::Status add_entry(PatternList& list, const std::string& entry,
                          const path::BaseDirectories& directories) {
  const auto expanded = expand_path_variables(entry, directories);
  if (!expanded) return support::Unit{};  // a directory this platform does not have
  const auto native = platform::native_path_from_page(expanded.value());
  if (!native) return support::Unit{};  // a drive, share or device: nothing on this system
  // The entry as written is added before its canonical form. A pattern that fails to compile stops
  // the build, while an entry that cannot be canonicalized still counts as written.
  if (auto added = list.add(native->string()); !added) return added;
  if (!native->is_absolute()) return support::Unit{};
  if (const auto real = platform::canonical_path(native.value())) {
    return list.add(pattern_on_real_location(real.value()));
  }
  return support::Unit{};
}

}  // namespace

std::string escape_pattern(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Each wildcard character is wrapped in brackets so it matches only itself, so "a*b" becomes
    // "a[*]b".
    if (c == '?' || c == '*' || c == '[' || c == ']') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

support::Result<std::string> expand_path_variables(std::string_view path,
                                                   const path::BaseDirectories& directories) {
  const winpath::Components components = winpath::split(path);
  std::string out;
  // A variable is looked up only in a normal first name of a path with no prefix or root. Unknown
  // names are copied as they are. Parent names after the first are dropped, so "a/../b" becomes a
  // followed by b.
  bool first = true;
  if (components.prefix) {
    out = components.prefix->text;
    first = false;
  }
  if (components.has_root) {
    out = winpath::append(out, "\\");
    first = false;
  }
  for (const winpath::Name& name : components.names) {
    if (first) {
      first = false;
      if (name.kind == winpath::NameKind::kNormal) {
        if (const auto variable =
                path::base_directory_of_variable(support::to_valid_utf8(name.text))) {
          auto directory = directories.directory(*variable);
          // A known variable whose directory is unavailable fails the whole expansion. add_entry
          // then skips the entry.
          if (!directory) return directory;
          out = winpath::append(out, directory.value());
          continue;
        }
      }
    } else if (name.kind == winpath::NameKind::kParent) {
      continue;
    }
    out = winpath::append(out, name.text);
  }
  return out;
}

support::Status PatternList::add(std::string_view pattern) {
  // Duplicate texts are skipped before compiling, so admitting the same path twice adds one
  // pattern.
  if (texts_.contains(pattern)) return support::Unit{};
  auto compiled = support::WildcardPattern::compile(pattern, kScopePatternOptions);
  if (!compiled) {
    return support::make_error("invalid path pattern " + support::to_valid_utf8(pattern) + ": " +
                               compiled.error().message);
  }
  texts_.emplace(pattern);
  patterns_.push_back(std::move(compiled).value());
  return support::Unit{};
}

bool PatternList::matches(const platform::CanonicalPath& path) const {
  for (const auto& pattern : patterns_) {
    if (pattern.matches(path.text())) return true;
  }
  return false;
}

ScopeVerdict CallScope::test(const platform::CanonicalPath& path) const {
  // The deny list is checked first, so a path matched by both lists is forbidden.
  if (forbidden.matches(path)) return ScopeVerdict::forbidden;
  if (allowed.matches(path)) return ScopeVerdict::allowed;
  return ScopeVerdict::neither;
}

support::Result<CallScope> build_call_scope(std::span<const std::string> allow,
                                            std::span<const std::string> deny,
                                            const path::BaseDirectories& directories) {
  CallScope scope;
  for (const auto& entry : allow) {
    // The first entry that fails to compile ends the build with its message.
    if (auto added = add_entry(scope.allowed, entry, directories); !added) return added.error();
  }
  for (const auto& entry : deny) {
    if (auto added = add_entry(scope.forbidden, entry, directories); !added) return added.error();
  }
  return scope;
}

support::Status FsScope::admit_file(const std::filesystem::path& path) {
  return admit(path, "");
}

support::Status FsScope::admit_folder(const std::filesystem::path& path, bool recursive) {
  return admit(path, recursive ? "**" : "*");
}

support::Status FsScope::admit_dropped(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // A directory, a path that does not exist and a path whose status cannot be read are all
  // admitted as recursive folders.
  const bool file =
      !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
  return file ? admit_file(path) : admit_folder(path, true);
}

support::Status FsScope::admit(const std::filesystem::path& path, std::string_view contents) {
  const auto real = platform::canonical_path(path);
  if (!real) return real.error();
  // Escaping makes characters such as "[" in a real name literal in the pattern.
  const std::string self = escape_pattern(real->text());
  std::optional<std::string> below;
  if (!contents.empty()) below = (self.ends_with('/') ? self : self + '/') + std::string(contents);
  // Both adds happen under one lock, and test takes the same lock.
  const support::MutexLock lock(mutex_);
  if (auto added = allowed_.add(self); !added) return added;
  if (below) return allowed_.add(*below);
  return support::Unit{};
}

ScopeVerdict FsScope::test(const platform::CanonicalPath& path) const {
  const support::MutexLock lock(mutex_);
  return allowed_.matches(path) ? ScopeVerdict::allowed : ScopeVerdict::neither;
}

support::Result<std::filesystem::path> check_path(const std::filesystem::path& path,
                                                  std::string_view shown, const FsScope& scope,
                                                  const CallScope& call_scope) {
  const auto real = platform::canonical_path(path);
  // A path that cannot be canonicalized is reported as forbidden under its shown text, not with
  // the system error.
  if (!real) return forbidden(shown);
  const ScopeVerdict by_call = call_scope.test(real.value());
  if (by_call == ScopeVerdict::forbidden) return forbidden(shown);
  // Worked example: a picked file that the call scope neither allows nor forbids passes through
  // FsScope, while one the call scope forbids stays forbidden even if picked.
  if (by_call != ScopeVerdict::allowed && scope.test(real.value()) != ScopeVerdict::allowed) {
    return forbidden(shown);
  }
  // The canonical path is returned, so the command works on the file the patterns judged.
  return real->path();
}

support::Result<std::filesystem::path> check_page_path(std::string_view page_path,
                                                       const FsScope& scope,
                                                       const CallScope& call_scope) {
  auto native = platform::native_path_from_page(page_path);
  if (!native) return std::move(native).error();
  return check_path(native.value(), page_path, scope, call_scope);
}

}  // namespace orvel::sets::fs
