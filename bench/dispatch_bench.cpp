// One access check plus the dispatch of a granted synchronous command, against a bare hash lookup
// of the command key: what the command surface costs per call, as a ratio measured in one run.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "core_fixture.h"
#include "ratio_reporter.h"

namespace {

using namespace orvel;

void BM_AccessCheckAndDispatch(benchmark::State& state) {
  bench::CoreFixture& f = bench::core_fixture();
  const support::Url origin = support::Url::parse(bench::kFrontend).value();
  std::size_t answered = 0;
  for (auto _ : state) {
    f.dispatcher->execute(
        f.caller,
        ipc::CommandRequest{
            .command = "plugin:app|version", .origin = origin, .body = nlohmann::json::object()},
        ipc::Responder([&answered](ipc::CommandAnswer) { ++answered; }));
  }
  benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_AccessCheckAndDispatch);

void BM_BareHashLookup(benchmark::State& state) {
  std::unordered_map<std::string, int> keys;
  for (const auto& [key, grants] :
       bench::core_fixture().context.access.resolved().allowed_commands) {
    keys.emplace(key, static_cast<int>(grants.size()));
  }
  const std::string key = "plugin:app|version";
  for (auto _ : state) {
    auto found = keys.find(key);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_BareHashLookup);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(argc, argv,
                                {{"access check + dispatch / bare hash lookup",
                                  "BM_AccessCheckAndDispatch", "BM_BareHashLookup"}});
}
