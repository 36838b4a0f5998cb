#pragma once

#include <webkit2/webkit2.h>

namespace orvel::e2e {

// The test build's bare scheme "bench", answered straight from the engine layer: what the engine
// costs when nothing of ours runs. Two kinds of answer, so that every figure of the bridge has two
// baselines (bench/pages/bench.html uses them):
// - empty: "/empty" answers nothing, "/bytes?n=N" N bytes, "/sink" takes a body and answers
//   nothing; the request carries no bridge header and the answer none either;
// - protocol-equivalent: what the bridge does on the wire, without the bridge. "/prepare?type=json"
//   (or "bytes") keeps the request body as the prepared answer; "/answer" reads the whole request
//   body and answers the prepared bytes, handed over without a copy, with the bridge's headers;
//   "/read?path=P" reads the file P (percent-encoded) and answers its bytes as raw bytes;
//   "/write" writes the body to the file named by the "path" header and answers JSON null;
//   "/cpu" answers the main thread's processor time so far, in microseconds.
void serve_bench(WebKitURISchemeRequest* request);

// Registers "bench" on a new web context (secure and CORS-enabled, as the bridge's schemes are).
void register_bench_scheme(WebKitWebContext* context);

}  // namespace orvel::e2e
