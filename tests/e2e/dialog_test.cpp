#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

// Last: Xlib's macros (None, Status) clash with names of the headers above.
#include <X11/Xlib.h>

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

HttpResponse ok(const HttpRequest&) {
  return HttpResponse{.body = "ok"};
}

json body_of(const std::optional<HttpRequest>& request) {
  return request ? json::parse(request->body) : json();
}

// How the page names a path of this system.
std::string page_path(const fs::path& path) {
  std::string text = path.string();
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The large file's content as the page makes it.
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + (i >> 11));
  return bytes;
}

class Dialog : public ::testing::Test {
 protected:
  // Starts the shell on a page of tests/e2e/pages.
  void start(const std::string& page, const std::string& query = "") {
    server_.serve_page("/dashboard/", page);
    app_.emplace(AppProcess::Options{.frontend_url = server_.url("/dashboard/" + query)});
  }

  // Waits for the dialog window titled `title` and gives it the keyboard focus, as a click on it
  // would (there is no window manager to do it).
  XWindowInfo dialog(const std::string& title) {
    const auto window = display_.wait_for_window(app_->pid(), 60s, title);
    if (!window) {
      ADD_FAILURE() << "no window titled " << title << "\n" << app_->stderr_text();
      return {};
    }
    display_.focus(window->id);
    return *window;
  }

  void stop() {
    app_->terminate();
    EXPECT_EQ(app_->wait_exit(20s), 0) << app_->stderr_text();
  }

  std::atomic<bool> all_open_ = false;  // read by the server's thread
  LoopbackServer server_;
  std::optional<AppProcess> app_;
  XDisplay display_;
};

TEST_F(Dialog, AMessageAnswersTheLabelOfTheButtonTheUserPressed) {
  server_.route("/report", &ok);
  start("dialog_messages.html");

  // Save is the first button and has the focus; Tab moves on to Discard.
  if (!dialog("Keep the draft").id) return;
  display_.key("Tab");
  display_.key("Return");
  // Escape closes without a button.
  if (!dialog("Sure_or_not").id) return;
  display_.key("Escape");
  // The default button, whose label shows its underscore.
  if (!dialog("Got it?").id) return;
  display_.key("Return");

  json report = body_of(server_.wait_for("/report", 30s));
  ASSERT_FALSE(report.is_null()) << app_->stderr_text();
  ASSERT_FALSE(report.contains("crashed")) << report.dump(2);
  EXPECT_EQ(report["first"], json({{"ok", "Discard"}}));
  EXPECT_EQ(report["second"], json({{"ok", "Cancel"}}));
  EXPECT_EQ(report["third"], json({{"ok", "Got_it"}}));
  // alert returns at once and leaves its box open; confirm is refused.
  EXPECT_EQ(report["alertReturned"], "undefined");
  EXPECT_LT(report["alertMilliseconds"].get<double>(), 1000);
  EXPECT_EQ(report["confirm"],
            json({{"error", "Command plugin:dialog|confirm not allowed by ACL"}}));
  stop();
}

TEST_F(Dialog, APickedFolderOpensItToTheFileSystemCommandsAndNothingAroundIt) {
  for (const char* path : {"/picked", "/report"}) server_.route(path, &ok);
  start("dialog_folder.html");
  const fs::path picked = app_->home() / "picked";
  fs::create_directories(picked);
  std::ofstream(app_->home() / "outside.txt") << "secret";

  // The GTK file chooser: ctrl+L opens the location entry; the typed folder is chosen with Return.
  if (!dialog("Pick a folder").id) return;
  display_.key("l", XDisplay::ctrl);
  display_.type_text(picked.string());
  display_.key("Return");

  json answer = body_of(server_.wait_for("/picked", 30s));
  ASSERT_EQ(answer, json({{"ok", page_path(picked)}})) << app_->stderr_text();
  json report = body_of(server_.wait_for("/report", 120s));
  ASSERT_FALSE(report.is_null()) << app_->stderr_text();
  ASSERT_FALSE(report.contains("crashed")) << report.dump(2);

  EXPECT_EQ(report["mkdir"], json({{"ok", nullptr}}));
  EXPECT_TRUE(fs::is_directory(picked / "made"));
  EXPECT_EQ(report["writeText"], json({{"ok", nullptr}}));
  EXPECT_EQ(report["readText"], json({{"ok", "h\u00e9llo\nworld\r\n\nlast line"}}));
  EXPECT_EQ(report["lines"], json({{"ok", {"h\u00e9llo", "world", "", "last line"}}}));

  std::vector<std::uint8_t> all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(report["writeBytes"], json({{"ok", nullptr}}));
  EXPECT_EQ(report["bytesBack"], json({{"ok", all}}));
  EXPECT_EQ(file_bytes(picked / "made" / "bytes.bin"), all);

  constexpr std::size_t kBig = 64 * 1024 * 1024;
  EXPECT_EQ(report["writeBig"], json({{"ok", nullptr}}));
  EXPECT_EQ(report["bigBack"], json({{"ok", {{"length", kBig}, {"same", true}}}}));
  EXPECT_TRUE(file_bytes(picked / "made" / "big.bin") == pattern(kBig));

  // Next to the folder, nothing: not read, not written, not made.
  const std::string parent = page_path(app_->home());
  EXPECT_EQ(report["outsideRead"],
            json({{"error", "forbidden path: " + parent + "\\outside.txt"}}));
  EXPECT_EQ(report["outsideWrite"],
            json({{"error", "forbidden path: " + parent + "\\written.txt"}}));
  EXPECT_EQ(report["outsideMkdir"], json({{"error", "forbidden path: " + parent + "\\made"}}));
  EXPECT_FALSE(fs::exists(app_->home() / "written.txt"));
  EXPECT_FALSE(fs::exists(app_->home() / "made"));
  EXPECT_NE(report["climb"].value("error", "").find("cannot traverse directory"), std::string::npos)
      << report["climb"].dump();
  stop();
}

TEST_F(Dialog, SaveAsksBeforeReplacingAFileAndThenOpensItToThePage) {
  for (const char* path : {"/saved", "/report"}) server_.route(path, &ok);
  const fs::path folder = fs::temp_directory_path() / ("orvel-save-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path notes = folder / "notes.txt";
  std::ofstream(notes) << "old notes";
  start("dialog_save.html", "?file=" + page_path(notes));

  // The proposed name is the existing file's: saving asks first, in a question over the dialog,
  // and nothing is answered while it asks.
  const XWindowInfo chooser = dialog("Save the notes");
  if (!chooser.id) return;
  display_.key("Return");
  const auto question = display_.wait_for_window(app_->pid(), 30s, [&](const XWindowInfo& shown) {
    return shown.id != chooser.id && shown.title != "Orvel";
  });
  ASSERT_TRUE(question) << "saved over a file without asking\n" << app_->stderr_text();
  const auto saved = [&] {
    const auto requests = server_.requests();
    return std::ranges::count_if(requests, [](const HttpRequest& r) { return r.path == "/saved"; });
  };
  EXPECT_EQ(saved(), 0) << "answered before the question";
  display_.focus(question->id);
  display_.key("Return");  // "Replace", the question's default
  EXPECT_EQ(body_of(server_.wait_for("/saved", 30s)), json({{"ok", page_path(notes)}}))
      << app_->stderr_text();

  json report = body_of(server_.wait_for("/report", 30s));
  ASSERT_FALSE(report.is_null()) << app_->stderr_text();
  EXPECT_EQ(report["before"], json({{"error", "forbidden path: " + page_path(notes)}}));
  EXPECT_EQ(report["write"], json({{"ok", nullptr}}));
  EXPECT_EQ(report["back"], json({{"ok", "new notes"}}));
  std::ifstream in(notes);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new notes");
  stop();
  fs::remove_all(folder);
}

TEST_F(Dialog, OpenDialogsLeaveTheAsynchronousCommandsFree) {
  for (const char* path : {"/opened", "/while-open", "/report"}) server_.route(path, &ok);
  server_.route("/all-open", [&](const HttpRequest&) {
    return HttpResponse{.content_type = "text/plain", .body = all_open_ ? "yes" : "no"};
  });
  // More boxes than the pool has workers (one per logical processor), all open at once.
  const int count = static_cast<int>(std::thread::hardware_concurrency()) + 2;
  start("dialog_busy.html", "?count=" + std::to_string(count));
  json opened = body_of(server_.wait_for("/opened", 60s));
  ASSERT_EQ(opened, json({{"count", count}})) << app_->stderr_text();
  std::vector<XWindowInfo> boxes;
  for (int i = 1; i <= count; ++i) {
    const auto box = display_.wait_for_window(app_->pid(), 30s, "Busy " + std::to_string(i));
    ASSERT_TRUE(box) << "box " << i << " of " << count << "\n" << app_->stderr_text();
    boxes.push_back(*box);
  }
  all_open_ = true;

  json while_open = body_of(server_.wait_for("/while-open", 30s));
  ASSERT_FALSE(while_open.is_null()) << "asynchronous commands stalled\n" << app_->stderr_text();
  EXPECT_EQ(while_open["openUrl"], json({{"error", "Not allowed to open url orvel-test:nothing"}}));
  EXPECT_EQ(while_open["readFile"], json({{"error", "forbidden path: /"}}));
  for (const XWindowInfo& box : boxes) {
    const auto now = display_.info(box.id);
    EXPECT_TRUE(now && now->mapped) << box.title << " closed by itself";
  }

  // Each Return reaches the box that holds the modal grab, the last one opened of those left.
  const auto main_window = display_.wait_for_window(app_->pid(), 10s, "Orvel");
  ASSERT_TRUE(main_window);
  display_.focus(main_window->id);
  for (int i = 0; i < count; ++i) display_.key("Return");

  json report = body_of(server_.wait_for("/report", 30s));
  ASSERT_FALSE(report.is_null()) << app_->stderr_text();
  ASSERT_EQ(report["answers"].size(), static_cast<std::size_t>(count)) << report.dump();
  for (const json& answer : report["answers"]) EXPECT_EQ(answer, json({{"ok", "Ok"}}));
  stop();
}

}  // namespace
}  // namespace orvel::e2e
