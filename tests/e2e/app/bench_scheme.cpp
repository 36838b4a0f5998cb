/*
 * Serves the test build's "bench" scheme on the main thread: serve_bench picks a branch by request
 * path, builds a GBytes body and hands it to respond, which wraps it in a memory stream with
 * status 200 and headers, or ends the request through fail with a GIO error. "/prepare" and
 * "/answer" share one process-wide Prepared slot: each prepare replaces the kept bytes and content
 * type, and each later answer hands out a new reference to them. An answer asked before any
 * prepare gets zero bytes typed as JSON. register_bench_scheme must run on a context before its
 * pages request the scheme.
 */
#include "bench_scheme.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/scheme_io.h"

namespace orvel::e2e {

using platform::gtk::bytes_owning;
using platform::gtk::GObjectPtr;
using platform::gtk::read_scheme_body;
namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kOctetStream = "application/octet-stream";

// The answer "/prepare" keeps for "/answer" (main thread only, as every scheme request).
struct Prepared {
  GBytes* bytes = nullptr;
  const char* content_type = kJson;
};
Prepared& prepared() {
  // The slot starts with an empty buffer, so the first "/prepare" has a reference to drop and an
  // early "/answer" has one to take.
  static Prepared answer{g_bytes_new(nullptr, 0), kJson};
  return answer;
}

// Answers with status 200 and `bytes` (taken over). `bridge` adds what the bridge's answers carry
// besides the content type: "Wevra-Response" "ok" and the exposed-headers rule.
void respond(WebKitURISchemeRequest* request, GBytes* bytes, const char* content_type,
             bool bridge) {
  // The size is read before the unref below; the memory stream keeps its own reference, so the
  // bytes live on until the engine has read the stream.
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type);
  if (bridge) soup_message_headers_replace(headers, "Wevra-Response", "ok");
  // The wildcard origin lets a page of any origin read the answer, and the expose rule lets its
  // script read "Wevra-Response" under CORS.
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", "*");
  if (bridge)
    soup_message_headers_replace(headers, "Access-Control-Expose-Headers", "Wevra-Response");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Ends the request with no response, as a load error carrying `what`.
void fail(WebKitURISchemeRequest* request, const char* what) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, what);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The value of `name=` in the request's query, percent-decoded.
std::string query_value(WebKitURISchemeRequest* request, std::string_view name) {
  // Returns an empty string when there is no query or no `name=` after the '?'.
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const auto query = uri.find('?');
  if (query == std::string_view::npos) return {};
  const std::string key = std::string(name) + "=";
  auto at = uri.find(key, query);
  if (at == std::string_view::npos) return {};
  at += key.size();
  const std::string encoded(uri.substr(at, uri.find('&', at) - at));
  gchar* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
  // g_uri_unescape_string returns null on a bad escape such as "%zz", which gives an empty value
  // here.
  std::string out = decoded ? decoded : "";
  g_free(decoded);
  return out;
}

// The whole file in one buffer of its size.
GBytes* read_file(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    ::close(descriptor);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  // At least one byte is asked for, so an empty file still yields a buffer for the GBytes to own.
  auto* buffer = static_cast<std::uint8_t*>(g_malloc(size ? size : 1));
  std::size_t used = 0;
  while (used < size) {
    const ssize_t n = ::read(descriptor, buffer + used, size - used);
    // A read error or an early end stops the loop; the bytes then hold only what was read.
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(descriptor);
  return g_bytes_new_take(buffer, used);
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Creates or truncates the file; an empty body leaves an empty file and counts as written.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(descriptor);
  // True only when every byte went out; a failed or zero-length write stops early and reports
  // false.
  return done == bytes.size();
}

GBytes* text_bytes(std::string_view text) {
  return g_bytes_new(text.data(), text.size());
}

}  // namespace

void serve_bench(WebKitURISchemeRequest* request) {
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (path == "/empty") {
    respond(request, g_bytes_new(nullptr, 0), kOctetStream, false);
  } else if (path == "/bytes") {
    // A missing or non-numeric "n" parses as 0, so the answer is empty.
    const std::size_t size = std::strtoull(query_value(request, "n").c_str(), nullptr, 10);
    std::vector<std::uint8_t> bytes(size, std::uint8_t{7});
    respond(request, bytes_owning(std::move(bytes)), kOctetStream, false);
  } else if (path == "/sink") {
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
      const auto owned = GObjectPtr<GInputStream>::adopt(body);
      std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
      // The body is drained in 1 MiB reads and thrown away; the loop ends at end of stream (0) or
      // on an error (-1), and the empty answer follows either way.
      while (g_input_stream_read(body, chunk.data(), chunk.size(), nullptr, nullptr) > 0) {
      }
    }
    respond(request, g_bytes_new(nullptr, 0), kOctetStream, false);
  } else if (path == "/prepare") {
    auto body = read_scheme_body(request);
    if (!body) return fail(request, "no body");
    Prepared& answer = prepared();
    // The old answer's reference is dropped before the new body takes its place.
    g_bytes_unref(answer.bytes);
    answer.bytes = bytes_owning(std::move(*body));
    // Only "type=bytes" answers raw bytes; any other or absent type answers JSON.
    answer.content_type = query_value(request, "type") == "bytes" ? kOctetStream : kJson;
    respond(request, g_bytes_new(nullptr, 0), kOctetStream, false);
  } else if (path == "/answer") {
    // The body is read and discarded so that the request costs what a bridge call's reading would.
    if (!read_scheme_body(request)) return fail(request, "no body");
    // A new reference is taken because respond takes one over while the slot keeps its own.
    respond(request, g_bytes_ref(prepared().bytes), prepared().content_type, true);
  } else if (path == "/read") {
    // A missing "path" gives an empty name, which open refuses, so the request fails with "cannot
    // read".
    GBytes* bytes = read_file(query_value(request, "path"));
    if (!bytes) return fail(request, "cannot read");
    respond(request, bytes, kOctetStream, true);
  } else if (path == "/write") {
    auto body = read_scheme_body(request);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* encoded = headers ? soup_message_headers_get_one(headers, "path") : nullptr;
    gchar* file = encoded ? g_uri_unescape_string(encoded, nullptr) : nullptr;
    // The file is written only when both the body and a decoded "path" header are present.
    const bool written = body && file && write_file(file, *body);
    g_free(file);
    if (!written) return fail(request, "cannot write");
    respond(request, text_bytes("null"), kJson, true);
  } else if (path == "/cpu") {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    // Seconds and nanoseconds become microseconds: 2 s and 500000 ns give 2000500.
    const long long micros = static_cast<long long>(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
    respond(request, text_bytes(std::to_string(micros)), kJson, true);
  } else {
    fail(request, "unknown bench path");
  }
}

void register_bench_scheme(WebKitWebContext* context) {
  // The capture-free lambda converts to the plain callback pointer; no user data or destroy notify
  // is passed.
  webkit_web_context_register_uri_scheme(
      context, "bench", [](WebKitURISchemeRequest* request, gpointer) { serve_bench(request); },
      nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marked secure and CORS-enabled so pages reach it under the same rules as the bridge's schemes.
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
}

}  // namespace orvel::e2e
