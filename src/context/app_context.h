#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acl/access_authority.h"
#include "context/asset_store.h"
#include "context/configuration.h"
#include "context/default_icon.h"
#include "context/package_description.h"

namespace orvel::context {

// Everything the window shell is told about this application. Built once at start-up, moved into
// the shell, never changed afterwards.
struct AppContext {
  static constexpr std::string_view kServiceName = "application context";
  Configuration configuration;
  PackageDescription package;
  std::optional<Bytes> app_icon;  // an encoded icon for other platforms; none here
  Image default_window_icon;
  acl::AccessAuthority access;  // decides every command call; the sets' global scopes
  AssetStore assets;
  std::optional<std::vector<std::string>> global_api_scripts;
};

}  // namespace orvel::context
