#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "acl/permission.h"
#include "support/mutex.h"
#include "support/result.h"
#include "support/url.h"
#include "support/url_pattern.h"
#include "support/wildcard.h"

namespace orvel::acl {

// Which requests a grant covers: the application's own pages, or remote pages whose URL matches.
struct LocalOrigin {};
struct RemoteOrigin {
  std::string pattern_text;
  support::UrlPattern pattern;
};
using ExecutionOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// One condition under which a command may be called.
struct CommandGrant {
  ExecutionOrigin origin;
  std::vector<support::WildcardPattern> window_patterns;
  std::vector<support::WildcardPattern> webview_patterns;
  std::optional<std::uint64_t> scope_id;
};

// Scope entries in force for one set or one grant. Never absent: two empty lists are a value.
struct GrantedScope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

// The capability of the main window, resolved against the permission data.
struct ResolvedAccess {
  OrderedMap<std::vector<CommandGrant>> allowed_commands;
  OrderedMap<std::vector<CommandGrant>> denied_commands;
  std::map<std::uint64_t, GrantedScope> command_scopes;
  OrderedMap<GrantedScope> global_scopes;
  bool app_commands_checked = false;
};

// A call as the grants see it.
struct CallSite {
  std::string_view window_label;
  std::string_view webview_label;
  bool local = false;
  const support::Url* url = nullptr;  // the request URL of a remote call
};

// A scope converted into a set's own entry type.
template <class Entry>
struct TypedScope {
  std::vector<Entry> allow;
  std::vector<Entry> deny;
};

// The global-scope key of the application's own commands.
inline constexpr std::string_view kAppAclKey = "__app-acl__";

// Decides every command call and hands the sets their scopes. Built once, read-only afterwards but
// for its caches of converted scopes.
class AccessAuthority {
 public:
  static constexpr std::string_view kServiceName = "access authority";
  AccessAuthority(ManifestMap manifests, ResolvedAccess access);
  AccessAuthority(AccessAuthority&& other) noexcept;
  AccessAuthority& operator=(AccessAuthority&&) = delete;
  AccessAuthority(const AccessAuthority&) = delete;

  // Whether a grant covers the call and no denial does: the access check of every call.
  [[nodiscard]] bool is_granted(std::string_view command_key, const CallSite& call) const;
  [[nodiscard]] bool app_commands_checked() const { return access_.app_commands_checked; }

  // The global scope of `set_name` in `Entry` form, converted once per set and entry type and then
  // reused. `convert` turns one scope value (as JSON) into an Entry or fails with the converter's
  // message; a failure is "error deserializing scope: {}".
  template <class Entry>
  [[nodiscard]] support::Result<std::shared_ptr<const TypedScope<Entry>>> global_scope(
      std::string_view set_name,
      const std::function<support::Result<Entry>(const nlohmann::json&)>& convert) const {
    const support::MutexLock lock(cache_mutex_);
    const std::type_index type(typeid(Entry));
    auto set_cache = global_cache_.find(set_name);
    if (set_cache == global_cache_.end()) {
      set_cache = global_cache_.emplace(std::string(set_name), ScopeCache{}).first;
    }
    if (const auto cached = set_cache->second.find(type); cached != set_cache->second.end()) {
      return std::any_cast<std::shared_ptr<const TypedScope<Entry>>>(cached->second);
    }
    const GrantedScope* scope = find_global_scope(set_name);
    auto typed = std::make_shared<TypedScope<Entry>>();
    const auto convert_all = [&convert](const std::vector<ScopeValue>& values,
                                        std::vector<Entry>& out) -> support::Status {
      for (const ScopeValue& value : values) {
        auto entry = convert(nlohmann::json(value));
        if (!entry)
          return support::make_error("error deserializing scope: " + entry.error().message);
        out.push_back(std::move(entry).value());
      }
      return support::Unit{};
    };
    if (scope) {
      if (auto done = convert_all(scope->allow, typed->allow); !done)
        return std::move(done).error();
      if (auto done = convert_all(scope->deny, typed->deny); !done) return std::move(done).error();
    }
    std::shared_ptr<const TypedScope<Entry>> result = std::move(typed);
    set_cache->second.emplace(type, result);
    return result;
  }

  [[nodiscard]] const ManifestMap& manifests() const { return manifests_; }
  [[nodiscard]] const ResolvedAccess& resolved() const { return access_; }
  [[nodiscard]] const GrantedScope* find_global_scope(std::string_view set_name) const;

 private:
  // The allowed grants of `command_key`; nullptr when it has none or a denial covers the call.
  [[nodiscard]] const std::vector<CommandGrant>* allowed_grants(std::string_view command_key,
                                                                const CallSite& call) const;

  ManifestMap manifests_;
  ResolvedAccess access_;
  // Converted scopes of one set, by entry type: two sets may read theirs into the same type.
  using ScopeCache = std::map<std::type_index, std::any>;
  mutable support::Mutex cache_mutex_;
  // By set name.
  mutable std::map<std::string, ScopeCache, std::less<>> global_cache_
      ORVEL_GUARDED_BY(cache_mutex_);
};

// The main window's capability in resolved form, for the front end at `frontend_host`: the 111
// command keys with one local and three remote grants each (twice for the two keys that two
// granted permissions reach), and the global scopes of "fs" and "opener". A pattern that does not
// compile is an error.
[[nodiscard]] support::Result<ResolvedAccess> main_window_access(std::string_view frontend_host);

}  // namespace orvel::acl
