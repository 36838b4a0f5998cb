#pragma once

#include <string_view>

#include "ipc/service_set.h"

namespace orvel::sets::app {

// The marker that records which installer the executable was packaged for.
inline constexpr std::string_view kBundleTypeMarker = "__WEVRA_BUNDLE_TYPE_VAR_NSS";
static_assert(kBundleTypeMarker.size() == 27);

// The window shell's own version, as the app set reports it.
inline constexpr std::string_view kShellVersion = "2.11.5";

// "deb", "rpm", "appimage", "msi" or "nsis" for a known marker; nothing otherwise.
[[nodiscard]] std::optional<std::string_view> bundle_type(std::string_view marker);

// Facts about the application: version, name, identifier, bundle type.
[[nodiscard]] ipc::ServiceSet app_set();

}  // namespace orvel::sets::app
