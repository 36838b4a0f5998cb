// The bridge scheme's callback path without the engine, so that our share of a call shows without
// the engine's noise. A request as the GTK layer makes it from the engine's (the eight headers
// WebKit sends, a small JSON body) goes in, the answer comes out: reading the call, the invoke key,
// the origin, the access check, the dispatch, the command and the HTTP answer. Against it, a bare
// handler that answers the same bytes with the same headers from a prepared response; the making
// of the request from the engine's is the bridge's share only, since a bare handler reads nothing.
// Also a 16 MiB raw answer turned into its HTTP form, against the same bytes put into a response.
#include <benchmark/benchmark.h>

#include <string_view>

#include "bridge/ipc_scheme.h"
#include "core_fixture.h"
#include "ratio_reporter.h"

namespace {

using namespace orvel;

constexpr const char* kKey = "KeW+QZ!b]2BX<=RoW(g!";
constexpr const char* kUri = "ipc://localhost/plugin%3Aapp%7Cversion";
constexpr std::string_view kBody = "{}";
struct Header {
  const char* name;
  const char* value;
};
constexpr Header kHeaders[] = {
    {"Content-Type", "application/json"},
    {"Origin", "https://app.orvel.fr"},
    {"Referer", "https://app.orvel.fr/dashboard/"},
    {"Accept", "*/*"},
    {"User-Agent",
     "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 "
     "Safari/605.1.15"},
    {"wevra-callback", "3151051946"},
    {"wevra-error", "1667702766"},
    {"wevra-invoke-key", kKey},
};

// What the GTK layer makes of the engine's request.
platform::SchemeRequest fake_request() {
  platform::SchemeRequest request;
  request.method = "POST";
  request.uri = kUri;
  for (const auto& header : kHeaders) request.headers.emplace_back(header.name, header.value);
  request.body.assign(kBody.begin(), kBody.end());
  return request;
}

constexpr std::size_t kVersionAnswerSize = std::string_view("\"1.0.0\"").size();

void BM_BridgeSchemeCallback(benchmark::State& state) {
  bench::CoreFixture& f = bench::core_fixture();
  const bridge::AcceptancePath acceptance(
      kKey, [&f](std::shared_ptr<ipc::Caller> caller, ipc::CommandRequest request,
                 ipc::Responder responder) {
        f.dispatcher->execute(std::move(caller), std::move(request), std::move(responder));
      });
  bridge::BridgeCalls calls;
  const bridge::IpcSchemeHandler handler(
      acceptance,
      [&f](std::string_view, std::string_view) {
        return bridge::CallingWebview{f.caller, 0};
      },
      calls);
  std::size_t answered = 0;
  for (auto _ : state) {
    handler("main", fake_request(),
            platform::SchemeResponder(
                [&answered](platform::SchemeResponse r) { answered += r.body.size(); }));
  }
  if (answered != static_cast<std::size_t>(state.iterations()) * kVersionAnswerSize)
    state.SkipWithError("the bridge did not answer the version");
}
BENCHMARK(BM_BridgeSchemeCallback);

void BM_BareSchemeCallback(benchmark::State& state) {
  const platform::SchemeResponse prepared = bridge::answer_response(ipc::answer_json("1.0.0"));
  std::size_t answered = 0;
  for (auto _ : state) {
    platform::SchemeResponder responder(
        [&answered](platform::SchemeResponse r) { answered += r.body.size(); });
    responder(prepared);
  }
  benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_BareSchemeCallback);

constexpr std::size_t k16MiB = std::size_t{16} << 20;

void BM_BridgeRawAnswer16MiB(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ipc::CommandAnswer answer = ipc::BytesAnswer{ipc::Bytes(k16MiB, 7)};
    state.ResumeTiming();
    platform::SchemeResponse response = bridge::answer_response(std::move(answer));
    benchmark::DoNotOptimize(response);
    state.PauseTiming();
    response = {};
    answer = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BridgeRawAnswer16MiB);

void BM_BareRawAnswer16MiB(benchmark::State& state) {
  const platform::SchemeResponse prepared =
      bridge::answer_response(ipc::CommandAnswer{ipc::BytesAnswer{}});
  for (auto _ : state) {
    state.PauseTiming();
    ipc::Bytes bytes(k16MiB, 7);
    state.ResumeTiming();
    platform::SchemeResponse response{.status = 200, .headers = prepared.headers, .body = {}};
    response.body = std::move(bytes);
    benchmark::DoNotOptimize(response);
    state.PauseTiming();
    response = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BareRawAnswer16MiB);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(
      argc, argv,
      {{"bridge scheme callback / bare scheme callback", "BM_BridgeSchemeCallback",
        "BM_BareSchemeCallback"},
       {"16 MiB raw answer, bridge / bare", "BM_BridgeRawAnswer16MiB", "BM_BareRawAnswer16MiB"}});
}
