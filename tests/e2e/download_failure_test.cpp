#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness/app_process.h"
#include "harness/download_files.h"
#include "harness/http_server.h"
#include "harness/server_pause.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What happens while the engine is still writing a download.
enum class Meanwhile {
  name_taken,   // the user chose Save; another file takes the chosen name
  folder_gone,  // the user chose Save; the chosen folder is removed
  cancelled,    // the user cancels the dialog
};

struct Case {
  const char* name;
  Meanwhile meanwhile;
};

constexpr Case kCases[] = {
    {"NameTakenMeanwhile", Meanwhile::name_taken},
    {"FolderGoneMeanwhile", Meanwhile::folder_gone},
    {"Cancelled", Meanwhile::cancelled},
};

class DownloadFailure : public ::testing::TestWithParam<Case> {};

// A download that ends any way but in place leaves nothing of its own, and when the user had chosen
// Save, a message box tells them.
TEST_P(DownloadFailure, EndsWithNothingLeftAndSaysSoAfterSave) {
  const Meanwhile meanwhile = GetParam().meanwhile;
  LoopbackServer server;
  server.serve_page("/dashboard/", "download_close.html");
  server.route("/close/ready", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  ServerPause pause;  // after the server: released first
  const std::string content(256 * 1024, 'x');
  server.route("/files/first.txt", [&](const HttpRequest&) {
    // Half the body, a pause until the test has acted, then the rest: a whole download.
    HttpResponse out{.content_type = "text/plain", .body = content.substr(0, content.size() / 2)};
    out.headers.emplace_back("Content-Disposition", "attachment; filename=\"first.txt\"");
    out.announced_length = content.size();
    out.rest = content.substr(content.size() / 2);
    out.before_cut = pause.hold();
    return out;
  });

  AppProcess app({.frontend_url = server.url("/dashboard/") + "?link=/files/first.txt"});
  ASSERT_TRUE(server.wait_for("/close/ready", 60s)) << app.stderr_text();
  const fs::path folder = app.home() / "chosen";
  fs::create_directories(folder);
  const fs::path chosen = folder / "first.txt";
  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  ASSERT_TRUE(window);
  const std::string title =
      "Save a download from http://127.0.0.1:" + std::to_string(server.port());

  display.click(window->id, 20, 50);
  const auto dialog = display.wait_for_window(app.pid(), 60s, title);
  ASSERT_TRUE(dialog) << app.stderr_text();
  {
    // The engine writes at once, before the user has answered.
    ASSERT_TRUE(pause.wait_held(30s)) << app.stderr_text();
  }
  display.focus(dialog->id);
  if (meanwhile == Meanwhile::cancelled) {
    display.key("Escape");
  } else {
    display.key("a", XDisplay::ctrl);
    display.type_text(chosen.string());
    display.key("Return");
  }
  ASSERT_TRUE(eventually([&] {
    const auto now = display.info(dialog->id);
    return !now || !now->mapped;
  }));
  if (meanwhile == Meanwhile::name_taken) std::ofstream(chosen) << "the other file\n";
  if (meanwhile == Meanwhile::folder_gone) fs::remove_all(folder);
  pause.release();

  if (meanwhile != Meanwhile::cancelled) {
    const auto notice = display.wait_for_window(app.pid(), 30s, "Download not saved");
    ASSERT_TRUE(notice) << "the user was not told\n" << app.stderr_text();
    display.focus(notice->id);
    display.key("Return");
  }
  ASSERT_TRUE(server.wait_for("/files/first.txt", 30s));  // answered in full
  EXPECT_TRUE(eventually([&] { return download_files(app.home(), {}).empty(); }))
      << testing::PrintToString(download_files(app.home(), {}));
  switch (meanwhile) {
    case Meanwhile::name_taken:
      EXPECT_EQ(names_in(folder), std::set<std::string>{"first.txt"});
      EXPECT_EQ(read_file(chosen), std::string("the other file\n"));
      break;
    case Meanwhile::folder_gone:
      EXPECT_FALSE(fs::exists(folder));
      break;
    case Meanwhile::cancelled:
      EXPECT_EQ(names_in(folder), std::set<std::string>{});
      break;
  }
  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Downloads, DownloadFailure, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvel::e2e
