/*
 * Kills the engine's network process while a download is half sent, once while its save dialog is
 * still open and once after the user chose Save. The server sends half of the body under an
 * announced full length, then a ServerPause holds the connection, so the download is surely in
 * flight when the kill comes. Only after the kill is the pause released. The test then checks that
 * the user is told or the dialog closes, that no file named like first is left, and that a second
 * download still saves.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/app_process.h"
#include "harness/download_files.h"
#include "harness/http_server.h"
#include "harness/process_tree.h"
#include "harness/server_pause.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class DownloadNetworkProcess : public ::testing::TestWithParam<bool> {};

// The engine's network process ends midway through a download (a crash, the memory killer): the
// download leaves nothing, the user who chose to save it is told, and the next download works.
TEST_P(DownloadNetworkProcess, EndingMidwayLeavesNothingAndTheNextDownloadWorks) {
  const bool saved = GetParam();  // whether the user had chosen Save
  LoopbackServer server;
  server.serve_page("/dashboard/", "download_close.html");
  server.route("/close/ready", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  ServerPause pause;  // after the server: released first
  // 262,144 bytes: the response carries the first 131,072 and announces all 262,144, so the engine
  // keeps waiting for the rest.
  const std::string content(256 * 1024, 'x');
  server.route("/files/first.txt", [&](const HttpRequest&) {
    HttpResponse out{.content_type = "text/plain", .body = content.substr(0, content.size() / 2)};
    out.headers.emplace_back("Content-Disposition", "attachment; filename=\"first.txt\"");
    out.announced_length = content.size();
    // Runs in the server's answer after the half is sent and blocks until pause.release(), which
    // is how wait_held learns the engine has the first half.
    out.before_cut = pause.hold();
    return out;
  });
  server.route("/files/second.txt", [](const HttpRequest&) {
    HttpResponse out{.content_type = "text/plain", .body = "the second download"};
    out.headers.emplace_back("Content-Disposition", "attachment; filename=\"second.txt\"");
    return out;
  });

  AppProcess app({.frontend_url = server.url("/dashboard/") + "?link=/files/first.txt" +
                                  "&link=/files/second.txt"});
  ASSERT_TRUE(server.wait_for("/close/ready", 60s)) << app.stderr_text();
  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  ASSERT_TRUE(window);
  const std::string title =
      "Save a download from http://127.0.0.1:" + std::to_string(server.port());

  display.click(window->id, 20, 50);  // the first link
  const auto dialog = display.wait_for_window(app.pid(), 60s, title);
  ASSERT_TRUE(dialog) << app.stderr_text();
  const auto dialog_gone = [&] {
    return eventually([&] {
      const auto now = display.info(dialog->id);
      return !now || !now->mapped;
    });
  };
  if (saved) {
    display.focus(dialog->id);
    display.key("Return");
    ASSERT_TRUE(dialog_gone());
  }
  {
    // The engine writes the first half, then the connection waits.
    ASSERT_TRUE(pause.wait_held(30s)) << app.stderr_text();
  }
  const auto network = engine_processes_of(app.pid(), "WebKitNetworkProcess");
  ASSERT_FALSE(network.empty());
  // Every network process found is killed, since the engine may run more than one under the app.
  for (const pid_t pid : network) ::kill(pid, SIGKILL);
  // Released only after the kill, so the download ends with the process's death rather than with
  // the server closing the connection first.
  pause.release();

  if (saved) {
    const auto notice = display.wait_for_window(app.pid(), 30s, "Download not saved");
    ASSERT_TRUE(notice) << "the user was not told\n" << app.stderr_text();
    display.focus(notice->id);
    display.key("Return");
  } else {
    // The dialog goes with its download.
    EXPECT_TRUE(dialog_gone()) << app.stderr_text();
  }
  // Polled, since the partial file may be removed some time after the process ends.
  EXPECT_TRUE(eventually([&] { return download_files(app.home(), {"first"}).empty(); }))
      << testing::PrintToString(download_files(app.home(), {"first"}));

  // The engine starts a new network process for the next download.
  display.click(window->id, 20, 150);
  // The new dialog has the same title as the first, so the first's window id is excluded.
  const auto next = display.wait_for_window(app.pid(), 60s, [&](const XWindowInfo& shown) {
    return shown.title == title && shown.id != dialog->id;
  });
  ASSERT_TRUE(next) << "the next download got no dialog\n" << app.stderr_text();
  display.focus(next->id);
  display.key("Return");
  EXPECT_TRUE(eventually([&] {
    // No download folder is configured here, so the file lands in the app's home.
    return read_file(app.home() / "second.txt") == std::string("the second download");
  })) << app.stderr_text();

  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  // Checked again after exit, so nothing named first appeared while the app shut down.
  EXPECT_EQ(download_files(app.home(), {"first"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Downloads, DownloadNetworkProcess, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? "AfterSave" : "BeforeTheAnswer";
                         });

}  // namespace
}  // namespace orvel::e2e
