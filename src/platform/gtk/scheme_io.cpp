/*
 * Reads a scheme request's body into one vector, and wraps vectors as GBytes without copying their
 * bytes: the GBytes' free function keeps the vector, or a share of it, until the last reference
 * goes.
 */
#include "platform/gtk/scheme_io.h"

#include <memory>

#include "platform/gtk/gobject_ptr.h"
#include "support/read_all.h"

namespace orvel::platform::gtk {

std::optional<std::vector<std::uint8_t>> read_scheme_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  // A request with no body stream gives an empty buffer, not a failure.
  if (!stream) return std::vector<std::uint8_t>{};
  const auto owned = GObjectPtr<GInputStream>::adopt(stream);
  // The engine does not tell the size. Each read can be a round trip to its network process, so
  // large bodies are read in pieces as large as the room there is.
  auto body =
      support::read_all([stream](std::span<std::uint8_t> into) -> support::Result<std::size_t> {
        GError* error = nullptr;
        const gssize n = g_input_stream_read(stream, into.data(), into.size(), nullptr, &error);
        if (n >= 0) return static_cast<std::size_t>(n);
        // The message is copied out before the error is cleared.
        support::Error failure{error ? error->message : "the body could not be read"};
        g_clear_error(&error);
        return failure;
      });
  // A failed read drops whatever was read before it.
  if (!body) return std::nullopt;
  return std::move(body).value();
}

GBytes* bytes_owning(std::vector<std::uint8_t> buffer) {
  if (buffer.empty()) return g_bytes_new(nullptr, 0);
  // The vector moves to the heap so its bytes stay put; the free function deletes it.
  auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(buffer));
  // Taken before release() so nothing rests on the order in which the arguments are evaluated.
  const std::uint8_t* data = owned->data();
  const std::size_t size = owned->size();
  return g_bytes_new_with_free_func(
      data, size,
      [](gpointer vector) {
        const std::unique_ptr<std::vector<std::uint8_t>> freed(
            static_cast<std::vector<std::uint8_t>*>(vector));
      },
      owned.release());
}

GBytes* bytes_sharing(std::shared_ptr<const std::vector<std::uint8_t>> buffer) {
  if (!buffer || buffer->empty()) return g_bytes_new(nullptr, 0);
  using Shared = std::shared_ptr<const std::vector<std::uint8_t>>;
  const std::uint8_t* data = buffer->data();
  const std::size_t size = buffer->size();
  // The free function gets its own heap copy of the shared pointer; deleting it drops just that
  // one reference.
  return g_bytes_new_with_free_func(
      data, size,
      [](gpointer holder) { const std::unique_ptr<Shared> freed(static_cast<Shared*>(holder)); },
      std::make_unique<Shared>(std::move(buffer)).release());
}

}  // namespace orvel::platform::gtk
