#pragma once

// Runs the registered Google Benchmarks and prints, after them, the ratios of pairs of them.
#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace orvel::bench {

struct Ratio {
  std::string what;
  std::string measured;  // benchmark names
  std::string against;
};

// Collects the time per iteration of each benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

inline int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::cout << "\n";
  for (const auto& ratio : ratios) {
    const auto measured = reporter.times.find(ratio.measured);
    const auto against = reporter.times.find(ratio.against);
    if (measured == reporter.times.end() || against == reporter.times.end() || against->second <= 0)
      continue;
    std::cout << ratio.what << ": " << std::fixed << std::setprecision(2)
              << measured->second / against->second << "x\n";
  }
  return 0;
}

}  // namespace orvel::bench
