// The bridge in the real engine against the engine's bare custom scheme, measured side by side in
// one page: the round trip of a granted synchronous command, and 16 MiB and 64 MiB moved through
// the file-system commands. Also a 16 MiB raw channel message (queued, then fetched by the page)
// against the same bytes answered directly by a command. Prints the times and their ratios. Run it
// inside an X display.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "harness/app_process.h"
#include "harness/drag_files.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace {

using namespace std::chrono_literals;
using orvel::e2e::AppProcess;
using orvel::e2e::HttpRequest;
using orvel::e2e::HttpResponse;
using orvel::e2e::LoopbackServer;
namespace fs = std::filesystem;

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Min and median of interleaved rounds, and the ratio of the medians.
void rounds_line(const std::string& what, const std::vector<double>& measured,
                 const std::vector<double>& against) {
  const double min_measured = *std::min_element(measured.begin(), measured.end());
  const double min_against = *std::min_element(against.begin(), against.end());
  std::cout << what << " (" << measured.size() << " rounds)\n"
            << std::fixed << std::setprecision(3) << "  channel  min " << std::setw(9)
            << min_measured << " ms  median " << std::setw(9) << median(measured) << " ms\n"
            << "  command  min " << std::setw(9) << min_against << " ms  median " << std::setw(9)
            << median(against) << " ms\n"
            << std::setprecision(2) << "  ratio    min " << min_measured / min_against
            << "x  median " << median(measured) / median(against) << "x\n";
}

void line(const std::string& what, double bridge, double bare) {
  std::cout << std::left << std::setw(34) << what << std::right << std::fixed
            << std::setprecision(3) << std::setw(10) << bridge << " ms  bare " << std::setw(10)
            << bare << " ms  ratio " << std::setprecision(2) << bridge / bare << "x\n";
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("orvel-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "probe.bin") << "x";

  LoopbackServer server;
  server.serve_page("/dashboard/", "bench.html");
  server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app({.frontend_url = server.url("/dashboard/?folder=" + folder.string())});

  const auto small = server.wait_for("/report", 300s);
  if (!small) {
    std::cerr << "no report\n" << app.stderr_text();
    return 1;
  }
  const auto small_report = nlohmann::json::parse(small->body);
  if (small_report.contains("failed")) {
    std::cerr << small_report.dump() << "\n";
    return 1;
  }
  orvel::e2e::XDisplay display;
  if (!display.wait_for_window(app.pid(), 30s, "Orvel") ||
      orvel::e2e::drag_files_to(600, 400, {folder.string()}) != 0) {
    std::cerr << "could not drop the folder\n";
    return 1;
  }
  const auto big = server.wait_for("/report", 600s);
  if (!big) {
    std::cerr << "no report for the big transfers\n" << app.stderr_text();
    return 1;
  }
  const auto big_report = nlohmann::json::parse(big->body);
  if (big_report.contains("failed")) {
    std::cerr << big_report.dump() << "\n";
    return 1;
  }
  std::cout << "bridge against the engine's bare custom scheme (best of several rounds)\n";
  line("granted sync command round trip", small_report["small"]["bridge"],
       small_report["small"]["bare"]);
  rounds_line("16 MiB raw message on a channel (queue + fetch) against a command's raw answer",
              small_report["channel"]["viaChannel"].get<std::vector<double>>(),
              small_report["channel"]["direct"].get<std::vector<double>>());
  for (const char* size : {"16MiB", "64MiB"}) {
    const auto& b = big_report["big"][size];
    line(std::string(size) + " read (raw-byte answer)", b["read"], b["bareRead"]);
    line(std::string(size) + " write (raw-byte body)", b["write"], b["bareWrite"]);
  }
  app.terminate();
  (void)app.wait_exit(20s);
  fs::remove_all(folder);
  return 0;
}
