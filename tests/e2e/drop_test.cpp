/*
 * Checks that files dropped on the window become readable by the page. It writes a file and a
 * folder holding one file under a temporary folder, and passes their paths to drop.html in the
 * query. The page posts a report to /report before the drop, where the loose file is still
 * refused. Then real files are dragged onto the window, and the second report shows both reads
 * succeeding.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "harness/app_process.h"
#include "harness/drag_files.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

TEST(Drop, FilesDroppedOnTheWindowJoinTheScope) {
  // The process id keeps this folder apart from other test processes that run at the same time.
  const fs::path folder = fs::temp_directory_path() / ("orvel-drop-" + std::to_string(getpid()));
  fs::create_directories(folder / "dir");
  std::ofstream(folder / "dropped.txt") << "hello drop";
  std::ofstream(folder / "dir" / "inner.txt") << "inside";
  const std::string file = (folder / "dropped.txt").string();
  const std::string inner = (folder / "dir" / "inner.txt").string();

  LoopbackServer server;
  server.serve_page("/dashboard/", "drop.html");
  server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app({.frontend_url = server.url("/dashboard/?file=" + file + "&inner=" + inner)});

  const auto before = server.wait_for("/report", 60s);
  ASSERT_TRUE(before) << app.stderr_text();
  // Only the "before" part of the first report is checked; the path is refused because nothing has
  // been dropped yet.
  const json before_report = json::parse(before->body)["before"];
  EXPECT_EQ(before_report["file"], json({{"error", "forbidden path: " + file}}))
      << before_report.dump();

  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  ASSERT_TRUE(window);
  // The drag carries the file and the folder, not inner.txt itself, so reading inner proves that a
  // folder's contents join too.
  EXPECT_EQ(drag_files_to(600, 400, {file, (folder / "dir").string()}), 0);

  const auto after = server.wait_for("/report", 30s);
  ASSERT_TRUE(after) << app.stderr_text();
  const json after_report = json::parse(after->body);
  // A "timedOut" key fails the test before the reads are checked, with the shell's stderr
  // attached.
  ASSERT_FALSE(after_report.contains("timedOut")) << app.stderr_text();
  EXPECT_EQ(after_report["after"]["file"], json({{"ok", "hello drop"}}));
  EXPECT_EQ(after_report["after"]["inner"],
            json({{"ok", "inside"}}));            // a folder joins with all below it
  EXPECT_EQ(after_report["pageSawDrop"], false);  // the window took the drop, the page did not

  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace orvel::e2e
