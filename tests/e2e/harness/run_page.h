#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace orvel::e2e {

// Starts the shell on a page of tests/e2e/pages, waits for the page's one report to "/report",
// ends the shell and gives the report (null, with a test failure, when none came).
[[nodiscard]] nlohmann::json run_page(const std::string& page_file);

}  // namespace orvel::e2e
