#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvel::platform::gtk {

// The whole body of a scheme request in one buffer (empty when there is none); nullopt when the
// engine fails to deliver it. Small bodies cost one allocation of their own size; large ones are
// read in large pieces straight into the buffer (support::read_all).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_scheme_body(
    WebKitURISchemeRequest* request);

// A GBytes that owns `buffer`, so that the engine reads the bytes where they are. The buffer is
// plain memory: it may go on whichever thread lets the last reference of the GBytes go.
[[nodiscard]] GBytes* bytes_owning(std::vector<std::uint8_t> buffer);
// A GBytes that shares `buffer` with its other holders; its reference goes on whichever thread lets
// the last reference of the GBytes go.
[[nodiscard]] GBytes* bytes_sharing(std::shared_ptr<const std::vector<std::uint8_t>> buffer);

}  // namespace orvel::platform::gtk
