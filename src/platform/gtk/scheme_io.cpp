#include "platform/gtk/scheme_io.h"

#include <array>
#include <cstring>
#include <memory>

#include "platform/gtk/gobject_ptr.h"

namespace orvel::platform::gtk {
namespace {

// One read; 0 at the end, -1 on a failure.
gssize read_into(GInputStream* stream, std::uint8_t* into, std::size_t size) {
  GError* error = nullptr;
  const gssize n = g_input_stream_read(stream, into, size, nullptr, &error);
  if (n < 0) g_clear_error(&error);
  return n;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_scheme_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  const auto owned = GObjectPtr<GInputStream>::adopt(stream);
  // Most bodies are small: they go through the stack into a buffer of their own size. Whatever
  // does not fit in the stack piece is a large body, read in large pieces straight into one
  // buffer that doubles as it fills. Each read of the stream can be a round trip to the engine's
  // network process, so the pieces are as large as the room there is.
  std::array<std::uint8_t, 16384> piece;  // NOLINT: filled before it is read
  std::size_t in_piece = 0;
  while (in_piece < piece.size()) {
    const gssize n = read_into(stream, piece.data() + in_piece, piece.size() - in_piece);
    if (n < 0) return std::nullopt;
    if (n == 0) return std::vector<std::uint8_t>(piece.begin(), piece.begin() + in_piece);
    in_piece += static_cast<std::size_t>(n);
  }
  body.resize(4 * piece.size());
  std::memcpy(body.data(), piece.data(), in_piece);
  std::size_t used = in_piece;
  while (true) {
    if (used == body.size()) {
      // Full: a last small read tells the end from more to come, so that a body of exactly the
      // buffer's size does not double it for nothing.
      const gssize n = read_into(stream, piece.data(), piece.size());
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      body.resize(body.size() * 2);
      std::memcpy(body.data() + used, piece.data(), static_cast<std::size_t>(n));
      used += static_cast<std::size_t>(n);
      continue;
    }
    const gssize n = read_into(stream, body.data() + used, body.size() - used);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  body.resize(used);
  return body;
}

GBytes* bytes_owning(std::vector<std::uint8_t> buffer) {
  if (buffer.empty()) return g_bytes_new(nullptr, 0);
  auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(buffer));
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

}  // namespace orvel::platform::gtk
