#pragma once

#include <webkit2/webkit2.h>

#include "platform/posix/download_file.h"

namespace orvel::platform::gtk {

// Whether all of a download the engine reports finished arrived, told from its response's framing.
// WebKitGTK 2.50 reports a connection cut midway as a download that finished well, whatever the
// framing (docs/decisions.md, Downloads, has the table): only a body of announced length that
// reached no content encoding can be held to the bytes received. A chunked body, a body that ends
// with the connection and an encoded one (whose announced length counts the encoded bytes, while
// the engine counts the decoded ones) cannot tell a cut. A body the engine made itself (data:,
// blob:) arrives whole.
[[nodiscard]] posix::Completeness download_completeness(WebKitDownload* download);

}  // namespace orvel::platform::gtk
