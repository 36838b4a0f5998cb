// The bridge in the real engine against two bare baselines of the test build's "bench" scheme,
// measured side by side in one page in interleaved rounds (bench/pages/bench.html):
// - protocol: receives the bridge's request (the same four headers and body) and answers the
//   bridge's bytes with the bridge's headers, from a prepared buffer or from the same file;
// - empty: answers a bare request without any bridge header.
// Figures: the round trip of a granted synchronous command with the main thread's processor time
// per call, calls per second in sequence and with 64 in flight, a 16 MiB raw answer, 16 MiB and
// 64 MiB read and written through the file-system commands (in a folder dropped on the window),
// and a 16 MiB raw channel message against the same bytes answered by a command. Also start-up
// (spawn to the page's load event) and memory against a bare WebKitGTK window, in alternating
// rounds, and the shell's memory grown by 5,000 requests with a wrong invoke key. Prints min,
// median and the ratios of each. Run it inside an X display.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "harness/app_process.h"
#include "harness/drag_files.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using orvel::e2e::AppProcess;
using orvel::e2e::HttpRequest;
using orvel::e2e::HttpResponse;
using orvel::e2e::LoopbackServer;
namespace fs = std::filesystem;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
double minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}
double maximum(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

std::string fixed(double value, int precision) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(precision) << value;
  return out.str();
}

// One figure: each measured thing's min and median, then the ratios of the first against each of
// the others (min against min, median against median). For a rate the best round is the highest.
void figure(const std::string& what, const std::string& unit,
            const std::vector<std::pair<std::string, std::vector<double>>>& measured,
            bool rate = false) {
  std::cout << what << " (" << measured.front().second.size() << " rounds, " << unit << ")\n";
  const auto best = [rate](const std::vector<double>& v) { return rate ? maximum(v) : minimum(v); };
  for (const auto& [name, values] : measured) {
    std::cout << "  " << std::left << std::setw(10) << name << std::right << " best "
              << std::setw(10) << fixed(best(values), 3) << "  median " << std::setw(10)
              << fixed(median(values), 3) << "\n";
  }
  const auto& [first, values] = measured.front();
  for (std::size_t i = 1; i < measured.size(); ++i) {
    const auto& against = measured[i].second;
    std::cout << "  " << first << " / " << measured[i].first << ": best "
              << fixed(best(values) / best(against), 2) << "x  median "
              << fixed(median(values) / median(against), 2) << "x\n";
  }
}

std::vector<double> numbers(const json& values, const char* member = nullptr) {
  std::vector<double> out;
  for (const auto& value : values)
    out.push_back(member ? value[member].get<double>() : value.get<double>());
  return out;
}

// A bridge figure of the page's report against both bare baselines.
void bridge_figure(const std::string& what, const std::string& unit, const json& rounds,
                   const char* member = nullptr, bool rate = false) {
  figure(what, unit,
         {{"bridge", numbers(rounds["bridge"], member)},
          {"protocol", numbers(rounds["protocol"], member)},
          {"empty", numbers(rounds["empty"], member)}},
         rate);
}

// Processes whose parent is `pid`, recursively (the engine's web and network processes).
std::vector<int> process_tree(int pid) {
  std::map<int, std::vector<int>> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    children[parent].push_back(std::stoi(name));
  }
  std::vector<int> tree{pid};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (int child : children[tree[i]]) tree.push_back(child);
  }
  return tree;
}

// A "Name:   N kB" line of a /proc file, in MiB; 0 when it is missing.
double kib_line(const fs::path& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024;
  }
  return 0;
}

struct Footprint {
  double load_ms = 0;
  double rss_mib = 0;       // the program's own process
  double tree_pss_mib = 0;  // with the engine's processes, shared pages shared out
};

// Starts `program` on the start-up page, waits for its load event and, after a short settling
// time, reads its memory.
std::optional<Footprint> start_once(LoopbackServer& server, bool shell) {
  const std::string url = server.url("/startup/");
  AppProcess::Options options{.frontend_url = url};
  if (!shell) {
    options.program = ORVEL_BENCH_BARE_WINDOW;
    options.arguments = {url};
  }
  const auto start = std::chrono::steady_clock::now();
  AppProcess app(options);
  const auto loaded = server.wait_for("/loaded", 60s);
  if (!loaded) return std::nullopt;
  Footprint out;
  out.load_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(2s);
  out.rss_mib = kib_line(fs::path("/proc") / std::to_string(app.pid()) / "status", "VmRSS");
  for (int pid : process_tree(app.pid())) {
    out.tree_pss_mib += kib_line(fs::path("/proc") / std::to_string(pid) / "smaps_rollup", "Pss");
  }
  app.terminate();
  (void)app.wait_exit(20s);
  return out;
}

int startup_figures(int rounds) {
  LoopbackServer server;
  server.serve_page("/startup/", "startup.html");
  server.route("/loaded", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  std::vector<double> load[2], rss[2], pss[2];  // [0] shell, [1] bare window
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < 2; ++i) {
      const int which = (round + i) % 2;
      const auto measured = start_once(server, which == 0);
      if (!measured) {
        std::cerr << "no load event from the " << (which == 0 ? "shell" : "bare window") << "\n";
        return 1;
      }
      load[which].push_back(measured->load_ms);
      rss[which].push_back(measured->rss_mib);
      pss[which].push_back(measured->tree_pss_mib);
    }
  }
  figure("start-up: spawn to the page's load event", "ms", {{"shell", load[0]}, {"bare", load[1]}});
  figure("resident memory of the program's process", "MiB", {{"shell", rss[0]}, {"bare", rss[1]}});
  figure("proportional memory with the engine's processes", "MiB",
         {{"shell", pss[0]}, {"bare", pss[1]}});
  return 0;
}

std::optional<json> wait_report(LoopbackServer& server, const AppProcess& app,
                                std::chrono::seconds timeout) {
  const auto report = server.wait_for("/report", timeout);
  if (!report) {
    std::cerr << "no report\n" << app.stderr_text();
    return std::nullopt;
  }
  auto parsed = json::parse(report->body);
  if (parsed.contains("failed")) {
    std::cerr << parsed.dump() << "\n";
    return std::nullopt;
  }
  return parsed;
}

std::string load_line() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line;
}

int bridge_figures(const std::string& query) {
  const fs::path folder = fs::temp_directory_path() / ("orvel-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "probe.bin") << "x";

  LoopbackServer server;
  server.serve_page("/dashboard/", "bench.html");
  server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app({.frontend_url = server.url("/dashboard/?folder=" + folder.string() + query)});

  const auto first = wait_report(server, app, 900s);
  if (!first) return 1;
  orvel::e2e::XDisplay display;
  if (!display.wait_for_window(app.pid(), 30s, "Orvel") ||
      orvel::e2e::drag_files_to(600, 400, {folder.string()}) != 0) {
    std::cerr << "could not drop the folder\n";
    return 1;
  }
  const auto second = wait_report(server, app, 1800s);
  if (!second) return 1;

  const json& r = *first;
  bridge_figure("granted sync command round trip", "ms per call", r["roundTrip"], "ms");
  bridge_figure("  main thread's processor time", "us per call", r["roundTrip"], "cpu");
  json sequential_rate = json::object();
  for (const char* name : {"bridge", "protocol", "empty"}) {
    sequential_rate[name] = json::array();
    for (const auto& round : r["roundTrip"][name])
      sequential_rate[name].push_back(1000.0 / round["ms"].get<double>());
  }
  bridge_figure("calls per second, in sequence", "calls/s", sequential_rate, nullptr, true);
  bridge_figure("calls per second, 64 in flight", "calls/s", r["inFlight64"], nullptr, true);
  bridge_figure("16 MiB raw answer", "ms", r["rawAnswer"]);
  figure(
      "16 MiB raw channel message (queue + fetch) against the command's raw answer", "ms",
      {{"channel", numbers(r["channel"]["channel"])}, {"direct", numbers(r["channel"]["direct"])}});
  for (const char* size : {"16MiB", "64MiB"}) {
    const json& f = (*second)["files"][size];
    bridge_figure(std::string(size) + " file read (raw-byte answer)", "ms", f["read"]);
    bridge_figure(std::string(size) + " file write (raw-byte body)", "ms", f["write"]);
  }
  app.terminate();
  (void)app.wait_exit(20s);
  fs::remove_all(folder);
  return 0;
}

// The shell's resident memory before and after 5,000 bridge requests with a wrong invoke key, all
// in flight at once (tests/e2e/pages/wrong_key.html), one fresh process per round. Each must end as
// a failed load; one the shell kept pending would keep its memory, in the shell and in the engine.
int wrong_key_figure(int rounds) {
  constexpr int kRequests = 5000;
  std::ifstream page_file(fs::path(ORVEL_E2E_TEST_PAGES) / "wrong_key.html");
  const std::string page((std::istreambuf_iterator<char>(page_file)), {});
  std::vector<double> growth;
  for (int round = 0; round < rounds; ++round) {
    LoopbackServer server;
    server.route("/dashboard/", [&page](const HttpRequest&) { return HttpResponse{.body = page}; });
    std::atomic<int> shell = 0;
    double before = 0;
    double after = 0;
    const auto resident = [&shell] {
      return kib_line(fs::path("/proc") / std::to_string(shell.load()) / "status", "VmRSS");
    };
    server.route("/ready", [&](const HttpRequest&) {
      before = resident();
      return HttpResponse{.body = "ok"};
    });
    server.route("/report", [&](const HttpRequest&) {
      after = resident();
      return HttpResponse{.body = "ok"};
    });
    AppProcess app({.frontend_url = server.url("/dashboard/?count=" + std::to_string(kRequests))});
    shell = app.pid();
    const auto report = wait_report(server, app, 300s);
    if (!report) return 1;
    const json ended = (*report)["outcomes"]["TypeError"];
    if (ended != kRequests) {
      std::cerr << "not every wrong-key request ended as a failed load: " << report->dump() << "\n";
      return 1;
    }
    growth.push_back(after - before);
    app.terminate();
    (void)app.wait_exit(20s);
  }
  figure("resident memory of the shell grown by 5,000 wrong-key requests", "MiB",
         {{"shell", growth}});
  return 0;
}

}  // namespace

// Arguments: "--startup-rounds=N" (default 5; 0 leaves start-up out), "--wrong-key-rounds=N"
// (default 3; 0 leaves the wrong-key memory out), "--query=&rounds=..." passed on to the page
// (calls, rounds, bigRounds).
int main(int argc, char** argv) {
  int startup_rounds = 5;
  int wrong_key_rounds = 3;
  std::string query;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--startup-rounds="))
      startup_rounds = std::stoi(std::string(arg.substr(17)));
    if (arg.starts_with("--wrong-key-rounds="))
      wrong_key_rounds = std::stoi(std::string(arg.substr(19)));
    if (arg.starts_with("--query=")) query = arg.substr(8);
  }
  std::cout << "load before: " << load_line() << "\n";
  if (startup_rounds > 0 && startup_figures(startup_rounds) != 0) return 1;
  if (wrong_key_rounds > 0 && wrong_key_figure(wrong_key_rounds) != 0) return 1;
  const int result = bridge_figures(query);
  std::cout << "load after: " << load_line() << "\n";
  return result;
}
