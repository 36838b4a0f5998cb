#include <gtest/gtest.h>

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
#include "harness/server_pause.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What is going on with the downloads when the window manager closes the main window.
enum class AtClose {
  dialog,    // the first download's save dialog is open
  waiting,   // and a second download waits behind it
  question,  // GTK's question over the dialog (replace a file?) is open
  writing,   // the user chose Save and the engine is writing, the connection held midway
};

struct Case {
  const char* name;
  AtClose at;
};

constexpr Case kCases[] = {
    {"DialogOpen", AtClose::dialog},
    {"DownloadWaiting", AtClose::waiting},
    {"ReplaceQuestionOpen", AtClose::question},
    {"DownloadBeingWritten", AtClose::writing},
};

constexpr std::string_view kOriginal = "the user's own file\n";

class DownloadClose : public ::testing::TestWithParam<Case> {};

// Closing the main window closes the program at once, whatever the downloads are doing: the
// dialogs go, every download is cancelled, and nothing of them is left.
TEST_P(DownloadClose, ClosingTheWindowExitsAndLeavesNothing) {
  const AtClose at = GetParam().at;
  LoopbackServer server;
  server.serve_page("/dashboard/", "download_close.html");
  server.route("/close/ready", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  ServerPause pause;  // after the server: released first
  const std::string content(256 * 1024, 'x');
  for (const char* name : {"first.txt", "second.txt"}) {
    server.route(std::string("/files/") + name, [&, name](const HttpRequest&) {
      HttpResponse out{.content_type = "text/plain", .body = content};
      out.headers.emplace_back("Content-Disposition",
                               std::string("attachment; filename=\"") + name + "\"");
      if (at == AtClose::writing) {
        out.body.resize(content.size() / 2);
        out.announced_length = content.size();
        out.before_cut = pause.hold();
      }
      return out;
    });
  }

  AppProcess app({.frontend_url = server.url("/dashboard/") + "?link=/files/first.txt" +
                                  "&link=/files/second.txt"});
  ASSERT_TRUE(server.wait_for("/close/ready", 60s)) << app.stderr_text();
  const fs::path existing = app.home() / "first.txt";
  if (at == AtClose::question) std::ofstream(existing) << kOriginal;
  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  ASSERT_TRUE(window);
  const std::string title =
      "Save a download from http://127.0.0.1:" + std::to_string(server.port());

  display.click(window->id, 20, 50);  // the first link
  const auto dialog = display.wait_for_window(app.pid(), 60s, title);
  ASSERT_TRUE(dialog) << app.stderr_text();
  switch (at) {
    case AtClose::dialog:
      break;
    case AtClose::waiting:
      display.click(window->id, 20, 150);  // the second link, while the dialog is open
      ASSERT_TRUE(server.wait_for("/files/second.txt", 30s));
      break;
    case AtClose::question: {
      display.focus(dialog->id);
      display.key("Return");
      const auto question = display.wait_for_window(app.pid(), 30s, [&](const XWindowInfo& w) {
        return w.id != dialog->id && w.id != window->id;
      });
      ASSERT_TRUE(question) << "no question before replacing a file";
      break;
    }
    case AtClose::writing: {
      display.focus(dialog->id);
      display.key("Return");
      ASSERT_TRUE(pause.wait_held(30s)) << app.stderr_text();
      break;
    }
  }

  const auto closed_at = std::chrono::steady_clock::now();
  display.request_close(window->id);
  const auto code = app.wait_exit(20s);
  const auto took = std::chrono::steady_clock::now() - closed_at;
  ASSERT_TRUE(code) << "still running 20 s after the close\n" << app.stderr_text();
  EXPECT_EQ(*code, 0) << app.stderr_text();
  // As without a dialog: the program does not wait for the downloads.
  EXPECT_LT(took, 10s);
  pause.release();
  std::vector<std::string> expected;
  if (at == AtClose::question) expected.push_back("first.txt");
  EXPECT_EQ(download_files(app.home(), {"first", "second"}), expected);
  if (at == AtClose::question) {
    EXPECT_EQ(read_file(existing), std::string(kOriginal));
  }
}

INSTANTIATE_TEST_SUITE_P(Downloads, DownloadClose, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvel::e2e
