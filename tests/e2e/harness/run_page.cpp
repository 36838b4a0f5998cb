/*
 * Runs one page test end to end. It serves the page and a /report route that answers "ok", starts
 * the shell on the page and waits for the report. It then terminates the shell, expects exit
 * status 0 and parses the report's body.
 */
#include "harness/run_page.h"

#include <gtest/gtest.h>

#include <utility>

#include "harness/app_process.h"
#include "harness/http_server.h"

namespace orvel::e2e {

nlohmann::json run_page(const std::string& page_file, PageSetup setup) {
  using namespace std::chrono_literals;
  LoopbackServer server;
  server.serve_page("/dashboard/", page_file, std::move(setup.headers));
  if (setup.serve_more) setup.serve_more(server);
  server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app({.frontend_url = server.url(
                      "/dashboard/" + (setup.query.empty() ? std::string() : "?" + setup.query))});
  const auto report = server.wait_for("/report", setup.report_within);
  EXPECT_TRUE(report) << app.stderr_text();
  if (!report) return {};
  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  // nlohmann's parse throws on a body that is not JSON.
  return nlohmann::json::parse(report->body);
}

}  // namespace orvel::e2e
