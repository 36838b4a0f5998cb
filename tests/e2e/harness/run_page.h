#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/http_server.h"

namespace orvel::e2e {

// What a page needs besides its own file.
struct PageSetup {
  // Added to the page's answer (a content security policy).
  std::vector<std::pair<std::string, std::string>> headers;
  // Routes more of the front end (frames, scripts) before the shell starts.
  std::function<void(LoopbackServer&)> serve_more;
  // The query of the address the shell opens ("a=1&b=2"), none when empty.
  std::string query;
  // How long the page may take to report: pages that move hundreds of megabytes need longer on a
  // loaded machine.
  std::chrono::seconds report_within{60};
};

// Starts the shell on a page of tests/e2e/pages served at "/dashboard/", waits for the page's one
// report to "/report", ends the shell and gives the report (null, with a test failure, when none
// came).
[[nodiscard]] nlohmann::json run_page(const std::string& page_file, PageSetup setup = {});

}  // namespace orvel::e2e
