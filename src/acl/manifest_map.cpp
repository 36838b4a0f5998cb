/*
 * Turns the compiled-in manifest catalog into the runtime ManifestMap. Each ManifestData is moved
 * through to_manifest, which turns its permission and set records into Permission and
 * PermissionSet values and adds the default set under kDefaultSetIdentifier. Every key is inserted
 * with an end() hint, which relies on the catalog and each manifest's records arriving in
 * ascending key order.
 */
#include "acl/manifest_map.h"

#include <string>
#include <utility>
#include <vector>

#include "acl/manifests/catalog.h"
#include "acl/manifests/table.h"

namespace orvel::acl {
namespace {

using manifests::ManifestData;

std::vector<std::string> to_strings(const auto& names) {
  return {names.begin(), names.end()};
}

// Each entry is a map of one key to a text, built in place.
std::vector<ScopeValue> to_scope_values(const std::vector<manifests::ScopeEntryData>& entries) {
  std::vector<ScopeValue> values;
  values.reserve(entries.size());
  for (const manifests::ScopeEntryData& entry : entries) {
    // Each entry becomes its own ScopeValue holding a one-key map, so a permission with three
    // entries yields three one-key maps, not one map of three keys.
    auto& map = values.emplace_back().value.emplace<ScopeValue::Map>();
    map[std::string(entry.key)].value.emplace<std::string>(entry.text);
  }
  return values;
}

Permission to_permission(manifests::PermissionData&& data) {
  Permission permission;
  permission.identifier = std::move(data.identifier);
  permission.commands.allow = to_strings(data.allow);
  permission.commands.deny = to_strings(data.deny);
  if (data.scope_allow) permission.scope.allow = to_scope_values(*data.scope_allow);
  return permission;
}

PermissionSet to_set(std::string identifier, std::vector<std::string> members) {
  return PermissionSet{std::move(identifier), {}, std::move(members)};
}

// The data comes in key order, so every insertion lands at the end of its map.
PermissionManifest to_manifest(ManifestData&& data) {
  PermissionManifest manifest;
  manifest.default_set = to_set(std::string(kDefaultSetIdentifier), to_strings(data.default_set));
  for (manifests::PermissionData& permission : data.permissions) {
    // The key is copied first because to_permission moves the identifier out of the record.
    std::string key = permission.identifier;
    manifest.permissions.emplace_hint(manifest.permissions.end(), std::move(key),
                                      to_permission(std::move(permission)));
  }
  for (manifests::SetData& set : data.sets) {
    // Copied for the same reason: to_set takes set.identifier by move.
    std::string key = set.identifier;
    manifest.sets.emplace_hint(manifest.sets.end(), std::move(key),
                               to_set(std::move(set.identifier), std::move(set.members)));
  }
  return manifest;
}

}  // namespace

ManifestMap build_manifest_map() {
  ManifestMap map;
  for (ManifestData& data : manifests::manifest_catalog()) {
    std::string key(data.set_name);
    // An end() hint is only right when each key follows the previous one; catalog.h asserts that
    // order when the tables are expanded at compile time.
    map.emplace_hint(map.end(), std::move(key), to_manifest(std::move(data)));
  }
  return map;
}

}  // namespace orvel::acl
