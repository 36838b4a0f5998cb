/*
 * Builds the "app" command set. Its synchronous commands answer JSON from the services' AppContext
 * (version, name, identifier) or from constants: the shell version, a fixed true for multiple
 * windows, and the installer type looked up from the compiled-in marker.
 */
#include "sets/app/app_set.h"

#include <array>
#include <utility>

#include "context/app_context.h"

namespace orvel::sets::app {
namespace {

// Every marker has the same length as kBundleTypeMarker, 27 characters; with the current marker
// the lookup gives "nsis".
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kBundleTypes{{
    {"__WEVRA_BUNDLE_TYPE_VAR_DEB", "deb"},
    {"__WEVRA_BUNDLE_TYPE_VAR_RPM", "rpm"},
    {"__WEVRA_BUNDLE_TYPE_VAR_APP", "appimage"},
    {"__WEVRA_BUNDLE_TYPE_VAR_MSI", "msi"},
    {"__WEVRA_BUNDLE_TYPE_VAR_NSS", "nsis"},
}};

const context::AppContext& app_context(ipc::CommandContext& call) {
  return call.services().get<const context::AppContext>();
}

// Wraps a handler as a command that runs with Execution::sync.
ipc::Command answering(ipc::CommandHandler handler) {
  return {ipc::Execution::sync, std::move(handler)};
}

}  // namespace

std::optional<std::string_view> bundle_type(std::string_view marker) {
  // Any other length cannot match a table entry, so it returns early without comparing.
  if (marker.size() != kBundleTypeMarker.size()) return std::nullopt;
  for (const auto& [text, type] : kBundleTypes) {
    if (marker == text) return type;
  }
  return std::nullopt;
}

ipc::ServiceSet app_set() {
  ipc::ServiceSet set{.name = "app", .commands = {}};
  set.commands["version"] = answering([](ipc::CommandContext& c) {
    return std::optional(ipc::answer_json(app_context(c).package.version.to_string()));
  });
  set.commands["name"] = answering([](ipc::CommandContext& c) {
    return std::optional(ipc::answer_json(app_context(c).package.name));
  });
  set.commands["wevra_version"] = answering(
      [](ipc::CommandContext&) { return std::optional(ipc::answer_json(kShellVersion)); });
  set.commands["identifier"] = answering([](ipc::CommandContext& c) {
    return std::optional(ipc::answer_json(app_context(c).configuration.identifier));
  });
  set.commands["bundle_type"] = answering([](ipc::CommandContext&) {
    const auto type = bundle_type(kBundleTypeMarker);
    // An unknown marker answers JSON null rather than failing the call.
    return std::optional(type ? ipc::answer_json(*type) : ipc::answer_json(nullptr));
  });
  set.commands["supports_multiple_windows"] =
      answering([](ipc::CommandContext&) { return std::optional(ipc::answer_json(true)); });
  return set;
}

}  // namespace orvel::sets::app
