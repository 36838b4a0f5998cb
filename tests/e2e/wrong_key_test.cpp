#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/app_process.h"
#include "harness/http_server.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::string_view kStart = "__WEVRA_INVOKE_KEY__ expected <hidden> but received ";

// What standard error says of wrong keys: how many calls its lines account for, and how many
// lines it took.
struct WrongKeyLines {
  std::uint64_t calls = 0;
  std::size_t lines = 0;
  std::vector<std::string> unexpected;  // lines of the report in neither form
};

WrongKeyLines read_wrong_key_lines(const std::string& err, const std::string& first_line_start) {
  static const std::regex count_line(std::string(kStart) +
                                     R"((\d+) more wrong keys? within \d+ s, the last for .*)");
  WrongKeyLines seen;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(kStart)) continue;
    ++seen.lines;
    std::smatch match;
    if (std::regex_match(line, match, count_line)) {
      seen.calls += std::stoull(match[1]);
    } else if (line.starts_with(first_line_start)) {
      ++seen.calls;
    } else {
      seen.unexpected.push_back(line);
    }
  }
  return seen;
}

// Any frame can send wrong keys by the thousand, each many KiB long: standard error gets the first
// of a burst with a short prefix of its key and a count for the rest, a few KiB in all, and the
// counts, written while the shell runs on, account for every call.
TEST(WrongKey, ABurstOfLongWrongKeysWritesAFewKibOfStandardError) {
  constexpr int kWarm = 200;  // what the page sends before it reports ready
  constexpr int kRequests = 2000;
  constexpr int kKeyBytes = 8192;
  LoopbackServer server;
  server.serve_page("/dashboard/", "wrong_key.html");
  server.route("/ready", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app({.frontend_url = server.url("/dashboard/?count=" + std::to_string(kRequests) +
                                             "&keyBytes=" + std::to_string(kKeyBytes))});
  const auto report = server.wait_for("/report", 120s);
  ASSERT_TRUE(report) << app.stderr_text();
  const json r = json::parse(report->body);
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  EXPECT_EQ(r["outcomes"], json({{"TypeError", kRequests}}));

  // The last count comes when its window ends (a minute at most), with the shell still running.
  const std::string first_line_start = std::string(kStart) + std::string(16, 'k') + "... (" +
                                       std::to_string(kKeyBytes) +
                                       " bytes) for plugin:app|version from ";
  WrongKeyLines seen;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < deadline) {
    seen = read_wrong_key_lines(app.stderr_text(), first_line_start);
    if (seen.calls >= kWarm + kRequests) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(seen.calls, std::uint64_t{kWarm + kRequests}) << app.stderr_text();
  EXPECT_EQ(seen.unexpected, std::vector<std::string>{});
  EXPECT_FALSE(app.wait_exit(0ms)) << "the shell ended before its counts were written";

  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  const std::string err = app.stderr_text();
  std::cout << "standard error: " << err.size() << " bytes, " << seen.lines
            << " lines of the report\n";
  EXPECT_LT(err.size(), 8u * 1024) << err;
  EXPECT_LT(seen.lines, 20u) << err;
  EXPECT_EQ(err.find(std::string(17, 'k')), std::string::npos) << "more of a key than its prefix";
}

}  // namespace
}  // namespace orvel::e2e
