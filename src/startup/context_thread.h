#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "context/app_context.h"

namespace orvel::startup {

inline constexpr std::string_view kContextThreadName = "generated wevra context creation";
inline constexpr std::size_t kContextThreadStack = std::size_t{8} * 1024 * 1024;

using ContextBuilder = std::function<context::AppContext(context::EmbeddedAssets)>;

// Builds the context on a thread of its own with an 8 MiB stack and waits for it. Returns nullopt
// when the build stopped (its own report is already written). Failing to start or join the thread
// is a fatal stop of the calling thread.
[[nodiscard]] std::optional<context::AppContext> build_context_on_thread(
    const ContextBuilder& build, context::EmbeddedAssets assets);

}  // namespace orvel::startup
