#pragma once

#include <string_view>

#include "context/app_context.h"

namespace orvel::context {

// The compiled-in texts that the context build parses. Every one must parse, or the build stops.
struct ContextTexts {
  std::string_view frontend_url;
  std::string_view dev_url = "http://localhost:5173/";
  std::string_view version = "1.0.0";
};

// Builds this application's context, value by value, with the front-end location the program's
// main gives. A compiled-in value that does not parse is a fatal stop (a panic on the calling
// thread); no partial context is ever returned.
[[nodiscard]] AppContext build_context_from(const ContextTexts& texts, EmbeddedAssets assets);

}  // namespace orvel::context
