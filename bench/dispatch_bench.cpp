// One access check plus the dispatch of a granted synchronous command, against a bare hash lookup
// of the command key: what the command surface costs per call, as a ratio measured in one run.
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <unordered_map>

#include "context/build_context.h"
#include "ipc/dispatch.h"
#include "sets/app/app_set.h"

namespace {

using namespace orvel;

struct Fixture {
  context::AppContext context =
      context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"}, {});
  ipc::Services services;
  support::ThreadPool pool{1};
  std::unique_ptr<ipc::Dispatcher> dispatcher;
  std::shared_ptr<ipc::Caller> caller =
      std::make_shared<ipc::Caller>(ipc::Caller{"main", "main", nullptr, nullptr});
  support::Url origin = support::Url::parse("https://app.orvel.fr/dashboard/").value();

  Fixture() {
    services.provide<const context::AppContext>(&context);
    const acl::AccessAuthority& authority = context.access;
    auto check = [&authority](std::string_view key, std::string_view window,
                              std::string_view webview, const ipc::CallOrigin& call) {
      const acl::CallSite site{window, webview, call.local, &call.url};
      return ipc::AccessDecision{authority.match_grants(key, site).has_value(),
                                 authority.app_commands_checked()};
    };
    std::vector<ipc::RegisteredSet> sets;
    auto app = sets::app::app_set();
    sets.push_back({app.name, std::move(app.commands)});
    dispatcher = std::make_unique<ipc::Dispatcher>(
        ipc::OriginClassifier({support::Url::parse("wevra://localhost").value()},
                              support::Url::parse("https://app.orvel.fr/dashboard/").value()),
        std::move(check), std::move(sets), services, pool);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_AccessCheckAndDispatch(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t answered = 0;
  for (auto _ : state) {
    f.dispatcher->execute(
        f.caller,
        ipc::CommandRequest{
            .command = "plugin:app|version", .origin = f.origin, .body = nlohmann::json::object()},
        ipc::Responder([&answered](ipc::CommandAnswer) { ++answered; }));
  }
  benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_AccessCheckAndDispatch);

void BM_BareHashLookup(benchmark::State& state) {
  std::unordered_map<std::string, int> keys;
  for (const auto& [key, grants] : fixture().context.access.resolved().allowed_commands) {
    keys.emplace(key, static_cast<int>(grants.size()));
  }
  const std::string key = "plugin:app|version";
  for (auto _ : state) {
    auto found = keys.find(key);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_BareHashLookup);

// Collects the time per iteration of each benchmark to print their ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double dispatch = reporter.times_["BM_AccessCheckAndDispatch"];
  const double lookup = reporter.times_["BM_BareHashLookup"];
  if (lookup > 0) {
    std::cout << "\naccess check + dispatch / bare hash lookup: " << dispatch / lookup << "x\n";
  }
  return 0;
}
