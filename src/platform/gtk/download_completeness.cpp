/*
 * Judges a finished download as whole, cut or unknown by comparing the bytes received with the
 * length its response announces.
 */
#include "platform/gtk/download_completeness.h"

#include <libsoup/soup.h>

namespace orvel::platform::gtk {

posix::Completeness download_completeness(WebKitDownload* download) {
  using posix::Completeness;
  WebKitURIResponse* response = webkit_download_get_response(download);
  // Without a response there is no framing to judge by.
  if (!response) return Completeness::unknown;
  const guint64 received = webkit_download_get_received_data_length(download);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) {
    // No network in between: the engine had the whole body when it answered.
    const guint64 announced = webkit_uri_response_get_content_length(response);
    // An announced length of 0 counts as whole whatever arrived; with 1000 announced, 600 received
    // is cut.
    return announced == 0 || received == announced ? Completeness::whole : Completeness::cut;
  }
  const char* encoding = soup_message_headers_get_one(headers, "Content-Encoding");
  if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0) return Completeness::unknown;
  switch (soup_message_headers_get_encoding(headers)) {
    case SOUP_ENCODING_CONTENT_LENGTH:
      // With a Content-Length of 2048, 2048 bytes received is whole and 2000 is cut.
      return received == static_cast<guint64>(soup_message_headers_get_content_length(headers))
                 ? Completeness::whole
                 : Completeness::cut;
    case SOUP_ENCODING_NONE:
      // This framing announces no body, so any byte received makes it cut.
      return received == 0 ? Completeness::whole : Completeness::cut;
    default:  // chunked, or up to the end of the connection
      return Completeness::unknown;
  }
}

}  // namespace orvel::platform::gtk
