/*
 * Gives the main window's settings, checks window labels character by character, and picks the
 * first URL that a window's application page loads.
 */
#include "context/window_settings.h"

#include "context/configuration.h"

namespace orvel::context {

WindowSettings main_window_settings() {
  WindowSettings settings;
  settings.label = "main";
  settings.url = AppPage{"index.html"};
  settings.title = "Orvel";
  settings.width = 1280;
  settings.height = 800;
  settings.min_width = 960;
  settings.min_height = 640;
  return settings;
}

support::Status validate_window_label(std::string_view label) {
  for (const char c : label) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // An empty label has no characters to reject, so it passes.
    if (!alphanumeric && c != '-' && c != '/' && c != ':' && c != '_') {
      return support::make_error(std::string(kInvalidLabelMessage));
    }
  }
  return support::Unit{};
}

support::Result<support::Url> navigation_target(const AppPage& page, const BuildSettings& build,
                                                const support::Url& local_origin) {
  const support::Url* base = &local_origin;
  if (build.frontend) {
    // A local-folder front end leaves the base at the local origin.
    if (const auto* url = std::get_if<support::Url>(&*build.frontend)) base = url;
  }
  if (page.path == "index.html") return *base;
  return support::Url::parse(page.path, base);
}

}  // namespace orvel::context
