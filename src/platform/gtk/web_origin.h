#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace orvel::platform::gtk {

// The origin of a URL as the engine serialises it (a document's `location.origin`, the "Origin"
// header of its requests); nothing for an opaque origin or a URL the engine cannot read.
[[nodiscard]] inline std::optional<std::string> web_origin_of(const char* uri) {
  WebKitSecurityOrigin* origin = uri ? webkit_security_origin_new_for_uri(uri) : nullptr;
  if (!origin) return std::nullopt;
  gchar* text = webkit_security_origin_to_string(origin);
  std::optional<std::string> out;
  if (text) out = text;
  g_free(text);
  webkit_security_origin_unref(origin);
  return out;
}

}  // namespace orvel::platform::gtk
