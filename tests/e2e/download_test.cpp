#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// How the page starts a download.
enum class How {
  link,       // a link clicked by script, answered as an attachment
  location,   // an assignment to location, answered as an attachment
  type,       // a link to a type the engine cannot show (no attachment header)
  attribute,  // a link with a download attribute, to a type the engine shows
  blob,       // a link with a download attribute to a blob the page made of the content
  data,       // the same, to a data address
};

// What the user does in the save dialog.
enum class Answer {
  cancel,         // Escape
  save,           // Save with the proposed name
  replace,        // a file of that name is there: Save, and Replace in the question
  keep_existing,  // a file of that name is there: Save, No in the question, then Cancel
  elsewhere,      // a path of another folder typed in the dialog
  cut,            // replace a file, and the connection is cut midway
};

struct Case {
  const char* name;  // served under /files/<name>, and saved under it
  How how;
  Answer answer;
  const char* suggested = nullptr;  // the attachment's file name, when not `name`
};

// Every way of starting crossed with every answer, twice over.
constexpr Case kCases[] = {
    {"link-cancel.txt", How::link, Answer::cancel},
    {"location-save.txt", How::location, Answer::save},
    {"type-replace.bin", How::type, Answer::replace},
    {"link-keep.txt", How::link, Answer::keep_existing},
    {"location-cut.txt", How::location, Answer::cut},
    {"type-elsewhere.bin", How::type, Answer::elsewhere},
    {"location-cancel.txt", How::location, Answer::cancel},
    {"type-cancel.bin", How::type, Answer::cancel},
    {"link-replace.txt", How::link, Answer::replace},
    {"type-cut.bin", How::type, Answer::cut},
    {"link-save.desktop", How::link, Answer::save},
    {"attribute-save.txt", How::attribute, Answer::save},
    {"blob-save.txt", How::blob, Answer::save},
    {"data-replace.txt", How::data, Answer::replace},
    // Proposed as a plain name in the download folder: no folders, nothing hidden.
    {"evil.desktop", How::link, Answer::save, "../../.config/autostart/.evil.desktop"},
};

std::string served(const std::string& name) {
  std::string text;
  while (text.size() < 256 * 1024) text += "served content of " + name + "\n";
  return text;
}

std::string original(const std::string& name) {
  return "ORIGINAL " + name + "\n";
}

// What a file holds, told briefly: its first line and its size.
std::string summary(const std::optional<std::string>& content) {
  if (!content) return "(no file)";
  return content->substr(0, content->find('\n')) + " (" + std::to_string(content->size()) +
         " bytes)";
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

bool has_part_file(const fs::path& folder) {
  const auto names = names_in(folder);
  return std::ranges::any_of(names, [](const std::string& n) { return n.ends_with(".part"); });
}

// Polls a state of the file system until it holds, with a deadline.
bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// One server plays a site whose page (pages/download.html) starts the downloads the test hands it.
class Site {
 public:
  Site() {
    server.serve_page("/dashboard/", "download.html");
    for (const char* path : {"/download/ready", "/download/read", "/download/acted"}) {
      server.route(path, [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
    }
    server.route("/download/next", [this](const HttpRequest&) {
      std::lock_guard lock(mutex_);
      HttpResponse out{.content_type = "application/json"};
      if (!steps_.empty()) {
        out.body = steps_.front();
        steps_.pop_front();
      }
      return out;
    });
  }
  // Steps as the page reads them: [{"how": ..., "path": ...}].
  void hand(const std::string& steps) {
    std::lock_guard lock(mutex_);
    steps_.push_back(steps);
  }
  void start_download(const std::string& name, How how) {
    const char* word = "link";
    if (how == How::location) word = "location";
    if (how == How::attribute) word = "attribute";
    if (how == How::blob) word = "blob";
    if (how == How::data) word = "data";
    hand(std::string(R"([{"how": ")") + word + R"(", "path": "/files/)" + name + R"(", "name": ")" +
         name + R"("}])");
  }
  // Serves `name`; a cut answer holds the connection after half of the content until released.
  void serve_file(const Case& c, bool cut) {
    const std::string name = c.name;
    const std::string suggested = c.suggested ? c.suggested : c.name;
    const How how = c.how;
    server.route("/files/" + name, [this, name, suggested, how, cut](const HttpRequest&) {
      const std::string content = served(name);
      HttpResponse out{.content_type = "text/plain", .body = content};
      if (how == How::type) {
        out.content_type = "application/x-orvel-unshowable";
      } else if (how == How::link || how == How::location) {
        out.headers.emplace_back("Content-Disposition",
                                 "attachment; filename=\"" + suggested + "\"");
      }
      if (cut) {
        out.body.resize(content.size() / 2);
        out.announced_length = content.size();
        out.before_cut = [this] {
          std::unique_lock lock(mutex_);
          held_ = true;
          changed_.notify_all();
          changed_.wait(lock, [this] { return released_; });
          held_ = released_ = false;
        };
      }
      return out;
    });
  }
  bool wait_held(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return held_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

  LoopbackServer server;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> steps_;
  bool held_ = false;
  bool released_ = false;
};

class Downloads : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override {
    if (!app_) return;
    front_.release();
    other_.release();
    app_->terminate();
    EXPECT_EQ(app_->wait_exit(20s), 0) << app_->stderr_text();
  }

  // Starts the shell; its page, or a page of another origin it goes to, starts the downloads.
  // `download_folder`: the user's download folder, none to leave it unset ($HOME then).
  void start(bool other_origin, bool download_folder) {
    site_ = other_origin ? &other_ : &front_;
    config_ = fs::temp_directory_path() / ("orvel-download-config-" + std::to_string(getpid()));
    fs::create_directories(config_);
    std::string url = front_.server.url("/dashboard/");
    if (other_origin) url += "?to=" + other_.server.url("/dashboard/");
    app_.emplace(
        AppProcess::Options{.frontend_url = url, .env = {{"XDG_CONFIG_HOME", config_.string()}}});
    folder_ = app_->home();
    if (download_folder) {
      folder_ = app_->home() / "Téléchargements";
      fs::create_directories(folder_);
      std::ofstream(config_ / "user-dirs.dirs")
          << "XDG_DOWNLOAD_DIR=\"$HOME/T\u00e9l\u00e9chargements\"\n";
    }
    home_before_ = names_in(app_->home());
    ASSERT_TRUE(site_->server.wait_for("/download/ready", 60s)) << app_->stderr_text();
  }

  // The title names the download's site: none for a data address.
  std::string title(How how = How::link) const {
    if (how == How::data) return "Save a download from an unknown site";
    return "Save a download from " + site_->origin();
  }

  // A click in the page, as the user's before a download: a page's own downloads get a dialog only
  // after the user has acted in it. Returns once the page has seen the click.
  void act() {
    if (!main_) main_ = display_.wait_for_window(app_->pid(), 30s, "Orvel");
    ASSERT_TRUE(main_);
    display_.click(main_->id, 5, 5);
    ASSERT_TRUE(site_->server.wait_for("/download/acted", 30s)) << app_->stderr_text();
  }

  // The save dialog, focused as a click would focus it.
  std::optional<XWindowInfo> dialog(std::optional<unsigned long> not_this = {},
                                    How how = How::link) {
    const std::string wanted = title(how);
    auto window = display_.wait_for_window(app_->pid(), 60s, [&](const XWindowInfo& shown) {
      return shown.title == wanted && shown.id != not_this.value_or(0);
    });
    if (window) display_.focus(window->id);
    return window;
  }

  // The question GTK asks over the save dialog before it replaces a file.
  std::optional<XWindowInfo> question(const XWindowInfo& chooser) {
    auto window = display_.wait_for_window(app_->pid(), 30s, [&](const XWindowInfo& shown) {
      return shown.id != chooser.id && shown.title != "Orvel" && shown.title != chooser.title;
    });
    if (window) display_.focus(window->id);
    return window;
  }

  bool gone(unsigned long id) {
    return eventually([&] {
      const auto now = display_.info(id);
      return !now || !now->mapped;
    });
  }

  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder_ / c.name;
    const bool existing =
        c.answer == Answer::replace || c.answer == Answer::keep_existing || c.answer == Answer::cut;
    if (existing) std::ofstream(target) << original(c.name);
    site_->serve_file(c, c.answer == Answer::cut);
    act();
    if (HasFatalFailure()) return;
    site_->start_download(c.name, c.how);

    const auto chooser = dialog({}, c.how);
    if (!chooser) {
      for (const auto& r : site_->server.requests()) std::cerr << r.method << " " << r.path << "\n";
    }
    if (!chooser) {
      const auto other = display_.wait_for_window(
          app_->pid(), 1s, [](const XWindowInfo& shown) { return shown.title != "Orvel"; });
      FAIL() << "no save dialog titled " << title(c.how)
             << "; shown: " << (other ? other->title : "") << "\n"
             << app_->stderr_text();
    }
    switch (c.answer) {
      case Answer::cancel:
        display_.key("Escape");
        ASSERT_TRUE(gone(chooser->id));
        break;
      case Answer::save:
        display_.key("Return");
        EXPECT_TRUE(eventually([&] { return read_file(target) == served(c.name); }));
        break;
      case Answer::elsewhere: {
        const fs::path chosen = elsewhere_ / c.name;
        display_.key("a", XDisplay::ctrl);
        display_.type_text(chosen.string());
        display_.key("Return");
        EXPECT_TRUE(eventually([&] { return read_file(chosen) == served(c.name); }));
        break;
      }
      case Answer::replace:
      case Answer::keep_existing:
      case Answer::cut: {
        display_.key("Return");
        const auto asked = question(*chooser);
        ASSERT_TRUE(asked) << "saved over a file without asking";
        if (c.answer == Answer::keep_existing) {
          display_.key("Escape");  // the question's No
          ASSERT_TRUE(gone(asked->id));
          display_.focus(chooser->id);
          display_.key("Escape");
          ASSERT_TRUE(gone(chooser->id));
          break;
        }
        display_.key("Return");  // Replace
        if (c.answer == Answer::replace) {
          EXPECT_TRUE(eventually([&] { return read_file(target) == served(c.name); }));
          break;
        }
        // The engine writes the first half of the content, then the connection ends.
        ASSERT_TRUE(site_->wait_held(30s));
        ASSERT_TRUE(eventually([&] { return has_part_file(folder_); }));
        site_->release();
        EXPECT_TRUE(eventually([&] { return !has_part_file(folder_); }))
            << "a partial file was left";
        break;
      }
    }
    if (c.answer == Answer::keep_existing || c.answer == Answer::cut) {
      EXPECT_EQ(summary(read_file(target)), summary(original(c.name)))
          << "a file the user kept was changed";
    }
    ASSERT_TRUE(gone(chooser->id));
  }

  // Everything in the download folder (and, besides it, in $HOME) is what the cases left there.
  void expect_only_the_chosen_files() {
    std::set<std::string> expected;
    for (const Case& c : kCases) {
      if (c.answer != Answer::cancel && c.answer != Answer::elsewhere) expected.insert(c.name);
    }
    std::set<std::string> found = names_in(folder_);
    if (folder_ == app_->home()) {
      for (const auto& name : home_before_) found.erase(name);
    } else {
      EXPECT_EQ(names_in(app_->home()), home_before_);
    }
    EXPECT_EQ(found, expected);
    std::set<std::string> elsewhere;
    for (const Case& c : kCases) {
      if (c.answer == Answer::elsewhere) elsewhere.insert(c.name);
    }
    EXPECT_EQ(names_in(elsewhere_), elsewhere);
  }

  Site front_;
  Site other_;
  Site* site_ = nullptr;
  std::optional<AppProcess> app_;
  XDisplay display_;
  std::optional<XWindowInfo> main_;
  fs::path config_;
  fs::path folder_;
  fs::path elsewhere_;
  std::set<std::string> home_before_;
};

TEST_P(Downloads, EveryDownloadGoesThroughTheUserAndNeverRemovesAFile) {
  const bool other_origin = GetParam();
  // The front end's run has a download folder; the other origin's falls back to $HOME.
  start(other_origin, !other_origin);
  if (HasFatalFailure()) return;
  elsewhere_ = app_->home() / "chosen";
  fs::create_directories(elsewhere_);
  home_before_ = names_in(app_->home());
  for (const Case& c : kCases) {
    run(c);
    if (HasFatalFailure()) return;
  }
  expect_only_the_chosen_files();
  if (!other_origin) {
    // What the user saved stays out of the page's file-system scope.
    const fs::path saved = folder_ / "location-save.txt";
    std::string page_path = saved.string();
    std::ranges::replace(page_path, '/', '\\');
    site_->hand(nlohmann::json::array({{{"how", "read"}, {"path", page_path}}}).dump());
    const auto read = site_->server.wait_for("/download/read", 30s);
    ASSERT_TRUE(read) << app_->stderr_text();
    EXPECT_EQ(nlohmann::json::parse(read->body),
              nlohmann::json({{"error", "forbidden path: " + page_path}}));
  }
  fs::remove_all(config_);
}

TEST_P(Downloads, OneDialogAtATimeAndWaitingDownloadsEndWithTheirDocument) {
  start(GetParam(), true);
  if (HasFatalFailure()) return;
  const auto save = [&](const XWindowInfo& chooser, const char* name) {
    display_.focus(chooser.id);
    display_.key("Return");
    EXPECT_TRUE(eventually([&] { return read_file(folder_ / name) == served(name); }))
        << name << " not saved; the folder holds " << testing::PrintToString(names_in(folder_));
    EXPECT_TRUE(gone(chooser.id));
  };
  const auto serve = [&](const char* name) {
    site_->serve_file({name, How::attribute, Answer::save}, false);
  };
  for (const char* name : {"first.txt", "second.txt", "kept.txt", "dropped.txt", "later.txt"})
    serve(name);

  // A second download while the first one's dialog is open (the user clicked in the page
  // meanwhile): its dialog comes once the first is answered. (A page's second navigation would
  // cancel a first one not yet turned into a download, so each starts once the one before has its
  // dialog.)
  act();
  ASSERT_FALSE(HasFatalFailure());
  site_->hand(R"([{"how": "attribute", "path": "/files/first.txt", "name": "first.txt"}])");
  const auto first = dialog();
  ASSERT_TRUE(first) << app_->stderr_text();
  act();
  ASSERT_FALSE(HasFatalFailure());
  site_->hand(R"([{"how": "attribute", "path": "/files/second.txt", "name": "second.txt"}])");
  ASSERT_TRUE(site_->server.wait_for("/files/second.txt", 30s));
  save(*first, "first.txt");
  const auto second = dialog(first->id);
  ASSERT_TRUE(second) << "the second download was lost";
  save(*second, "second.txt");

  // A download waiting behind an open dialog ends with its document: after the page has gone to
  // a new document, the dialog that follows is the new document's.
  act();
  ASSERT_FALSE(HasFatalFailure());
  site_->hand(R"([{"how": "attribute", "path": "/files/kept.txt", "name": "kept.txt"}])");
  const auto kept = dialog();
  ASSERT_TRUE(kept) << app_->stderr_text();
  act();
  ASSERT_FALSE(HasFatalFailure());
  site_->hand(R"([{"how": "attribute", "path": "/files/dropped.txt", "name": "dropped.txt"}])");
  ASSERT_TRUE(site_->server.wait_for("/files/dropped.txt", 30s));
  site_->hand(R"([{"how": "reload"}])");
  ASSERT_TRUE(site_->server.wait_for("/download/ready", 30s)) << "the page did not come back";
  act();
  ASSERT_FALSE(HasFatalFailure());
  site_->hand(R"([{"how": "attribute", "path": "/files/later.txt", "name": "later.txt"}])");
  ASSERT_TRUE(site_->server.wait_for("/files/later.txt", 30s));
  save(*kept, "kept.txt");
  const auto later = dialog(kept->id);
  ASSERT_TRUE(later) << app_->stderr_text();
  save(*later, "later.txt");
  EXPECT_EQ(names_in(folder_),
            (std::set<std::string>{"first.txt", "second.txt", "kept.txt", "later.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Origins, Downloads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OtherOrigin" : "FrontEnd"; });

}  // namespace
}  // namespace orvel::e2e
