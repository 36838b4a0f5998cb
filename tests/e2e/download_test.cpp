#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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
#include "harness/download_files.h"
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

// Whether the shell has a staging folder in `home`'s cache: one is made for the engine to write
// in as the download starts, and goes when the download has ended.
bool has_staging_folder(const fs::path& home) {
  return !names_in(home / "cache" / "orvel-downloads").empty();
}

// What the user's folder holds once the download has ended.
enum class Expect {
  replaced,  // the download, in place of the user's file
  beside,    // the user's file as it was, and the download under "<name> (1)<extension>"
  kept,      // the user's file as it was, and nothing else
};

enum class Coding { identity, gzip, deflate };

struct FramingCase {
  const char* name;
  Framing framing;
  Coding coding;
  bool cut;  // the connection ends after half of the bytes sent
  Expect expect;
};

// Each framing cut at half and whole. Only a body of announced length without a content encoding
// can be held to the bytes received (docs/decisions.md, Downloads, has what the engine reports).
constexpr FramingCase kFramingCases[] = {
    {"length-cut.bin", Framing::length, Coding::identity, true, Expect::kept},
    {"length-whole.bin", Framing::length, Coding::identity, false, Expect::replaced},
    {"chunked-cut.bin", Framing::chunked, Coding::identity, true, Expect::beside},
    {"chunked-whole.bin", Framing::chunked, Coding::identity, false, Expect::beside},
    {"gzip-length-cut.bin", Framing::length, Coding::gzip, true, Expect::beside},
    {"gzip-length-whole.bin", Framing::length, Coding::gzip, false, Expect::beside},
    {"gzip-chunked-cut.bin", Framing::chunked, Coding::gzip, true, Expect::beside},
    {"gzip-chunked-whole.bin", Framing::chunked, Coding::gzip, false, Expect::beside},
    {"deflate-length-cut.bin", Framing::length, Coding::deflate, true, Expect::beside},
    {"deflate-length-whole.bin", Framing::length, Coding::deflate, false, Expect::beside},
    {"deflate-chunked-cut.bin", Framing::chunked, Coding::deflate, true, Expect::beside},
    {"deflate-chunked-whole.bin", Framing::chunked, Coding::deflate, false, Expect::beside},
    {"http10-cut.bin", Framing::close, Coding::identity, true, Expect::beside},
    {"http10-whole.bin", Framing::close, Coding::identity, false, Expect::beside},
    {"http10-gzip-cut.bin", Framing::close, Coding::gzip, true, Expect::beside},
};

// 680,000 bytes of text that compresses to about half, so that half of the encoded bytes is a
// real part of the body.
const std::string& served_body() {
  static const std::string text = [] {
    std::string out;
    std::uint32_t state = 12345;
    while (out.size() < 680'000) {
      state = state * 1664525u + 1013904223u;
      out += static_cast<char>('a' + (state >> 24) % 26);
      if ((state >> 8) % 7 == 0) out += ' ';
      if ((state >> 12) % 61 == 0) out += '\n';
    }
    out.resize(680'000);
    return out;
  }();
  return text;
}

std::string encoded(const std::string& text, Coding coding) {
  if (coding == Coding::identity) return text;
  GZlibCompressor* compressor = g_zlib_compressor_new(
      coding == Coding::gzip ? G_ZLIB_COMPRESSOR_FORMAT_GZIP : G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 6);
  std::string out;
  std::string buffer(64 * 1024, '\0');
  std::size_t at = 0;
  for (GConverterResult result = G_CONVERTER_CONVERTED; result != G_CONVERTER_FINISHED;) {
    gsize read = 0;
    gsize written = 0;
    result = g_converter_convert(G_CONVERTER(compressor), text.data() + at, text.size() - at,
                                 buffer.data(), buffer.size(), G_CONVERTER_INPUT_AT_END, &read,
                                 &written, nullptr);
    if (result == G_CONVERTER_ERROR) break;
    at += read;
    out.append(buffer, 0, written);
  }
  g_object_unref(compressor);
  return out;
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
        out.cut = true;
        out.announced_length = content.size();
        out.before_cut = hold();
      }
      return out;
    });
  }
  // What an answer does before its connection ends: it holds the connection until released.
  std::function<void()> hold() {
    return [this] {
      std::unique_lock lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      held_ = released_ = false;
    };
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

  // The message that tells the user what became of a download they chose to save, closed once
  // seen. Whether it came, titled `wanted`.
  bool notice(const std::string& wanted) {
    const auto window = display_.wait_for_window(app_->pid(), 30s, wanted);
    if (!window) return false;
    display_.focus(window->id);
    display_.key("Return");  // Close
    return gone(window->id);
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
        ASSERT_TRUE(eventually([&] { return has_staging_folder(app_->home()); }));
        site_->release();
        EXPECT_TRUE(notice("Download not saved")) << "the user was not told";
        EXPECT_TRUE(eventually([&] { return !has_staging_folder(app_->home()); }))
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
    // The last move's private folder beside the file goes just after the file is in place.
    EXPECT_TRUE(eventually([&] {
      return std::ranges::none_of(names_in(folder_), [](const std::string& name) {
        return name.starts_with(".orvel-download-");
      });
    }));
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
  // The move's private folder beside the file goes just after the file is in place.
  const std::set<std::string> expected{"first.txt", "second.txt", "kept.txt", "later.txt"};
  EXPECT_TRUE(eventually([&] { return names_in(folder_) == expected; }))
      << testing::PrintToString(names_in(folder_));
}

// A download cut midway, in every framing a response can have: the file the user agreed to replace
// is never replaced by a part of the download.
TEST_P(Downloads, AFileTheUserAgreedToReplaceIsReplacedOnlyByAWholeDownload) {
  start(GetParam(), false);  // the download folder is $HOME
  if (HasFatalFailure()) return;
  const fs::path staging = app_->home() / "cache" / "orvel-downloads";
  std::set<std::string> expected_names = names_in(folder_);
  for (const FramingCase& c : kFramingCases) {
    SCOPED_TRACE(c.name);
    const std::string original = std::string("ORIGINAL ") + c.name + "\n";
    std::ofstream(folder_ / c.name) << original;
    expected_names.insert(c.name);
    HttpResponse response{.content_type = "application/octet-stream",
                          .body = encoded(served_body(), c.coding),
                          .headers = {{"Content-Disposition",
                                       std::string("attachment; filename=\"") + c.name + "\""}},
                          .framing = c.framing,
                          .before_cut = site_->hold()};
    if (c.coding != Coding::identity) {
      response.headers.emplace_back("Content-Encoding",
                                    c.coding == Coding::gzip ? "gzip" : "deflate");
    }
    if (c.cut) {
      response.cut = true;
      response.announced_length = response.body.size();
      response.body.resize(response.body.size() / 2);
    }
    site_->server.route(std::string("/files/") + c.name,
                        [response](const HttpRequest&) { return response; });
    act();
    ASSERT_FALSE(HasFatalFailure());
    site_->start_download(c.name, How::location);

    const auto chooser = dialog();
    ASSERT_TRUE(chooser) << app_->stderr_text();
    display_.key("Return");
    const auto asked = question(*chooser);
    ASSERT_TRUE(asked) << "saved over a file without asking";
    display_.key("Return");  // Replace
    ASSERT_TRUE(site_->wait_held(30s));
    const fs::path beside =
        folder_ / (std::string(c.name).insert(std::string(c.name).find('.'), " (1)"));
    if (c.cut) {
      // The engine cannot end the download before the connection ends: it writes to the staging
      // folder the shell made for it.
      ASSERT_TRUE(eventually([&] { return !names_in(staging).empty(); }))
          << "no destination for the engine\n"
          << app_->stderr_text();
      site_->release();
    } else {
      // A whole body ends the download before the connection: the file is in place at once.
      site_->release();
      EXPECT_TRUE(eventually([&] {
        return c.expect == Expect::replaced ? read_file(folder_ / c.name) == served_body()
                                            : fs::exists(beside);
      })) << app_->stderr_text();
    }
    if (c.expect != Expect::replaced) {
      EXPECT_TRUE(
          notice(c.expect == Expect::kept ? "Download not saved" : "Download saved elsewhere"))
          << "the user was not told";
    }
    ASSERT_TRUE(eventually([&] { return names_in(staging).empty(); }))
        << "the staging folder was left";
    // The next case's dialog and question are new windows.
    ASSERT_TRUE(gone(chooser->id));
    ASSERT_TRUE(gone(asked->id));

    switch (c.expect) {
      case Expect::replaced:
        EXPECT_TRUE(read_file(folder_ / c.name) == served_body())
            << "the whole download was not saved";
        break;
      case Expect::beside: {
        EXPECT_TRUE(read_file(folder_ / c.name) == original)
            << "the user's file was replaced: " << summary(read_file(folder_ / c.name));
        const auto saved = read_file(beside);
        ASSERT_TRUE(saved) << "the download was not saved beside the user's file";
        EXPECT_TRUE(served_body().starts_with(*saved)) << "the download saved is no part of it";
        EXPECT_EQ(saved->size() < served_body().size(), c.cut) << saved->size() << " bytes saved";
        expected_names.insert(beside.filename().string());
        break;
      }
      case Expect::kept:
        EXPECT_TRUE(read_file(folder_ / c.name) == original)
            << "the user's file was replaced: " << summary(read_file(folder_ / c.name));
        break;
    }
    EXPECT_EQ(names_in(folder_), expected_names);
  }
}

// The dialog asks before it saves over a dangling link, as over a file; Replace replaces the link
// itself, and nothing is made where it led.
TEST_P(Downloads, ADanglingLinkTheUserAgreesToReplaceIsReplacedNotFollowed) {
  start(GetParam(), true);
  if (HasFatalFailure()) return;
  const Case c{"dangling.txt", How::location, Answer::replace};
  const fs::path led_to = app_->home() / "led-to.txt";
  fs::create_symlink(led_to, folder_ / c.name);
  site_->serve_file(c, false);
  site_->start_download(c.name, c.how);
  const auto chooser = dialog();
  ASSERT_TRUE(chooser) << app_->stderr_text();
  display_.key("Return");
  const auto asked = question(*chooser);
  ASSERT_TRUE(asked) << "saved over a link without asking";
  display_.key("Return");  // Replace
  EXPECT_TRUE(eventually([&] { return read_file(folder_ / c.name) == served(c.name); }))
      << app_->stderr_text();
  EXPECT_FALSE(fs::is_symlink(folder_ / c.name));
  EXPECT_FALSE(fs::exists(led_to)) << "written through the link";
  EXPECT_TRUE(eventually([&] { return names_in(folder_) == std::set<std::string>{c.name}; }))
      << testing::PrintToString(names_in(folder_));
  EXPECT_TRUE(gone(chooser->id));
}

// A suggested name longer than a file name may be is offered cut to fit, so the dialog saves it.
TEST_P(Downloads, ASuggestedNameTooLongForAFileNameIsOfferedCutToFit) {
  start(GetParam(), true);
  if (HasFatalFailure()) return;
  std::string fitting;
  for (int i = 0; i < 117; ++i) fitting += "\u00e9";
  fitting += ".txt";
  // 300 bytes of UTF-8, as RFC 8187 gives a name of any text: %XX bytes.
  std::string escaped;
  for (int i = 0; i < 150; ++i) escaped += "%C3%A9";
  site_->server.route("/files/long", [escaped](const HttpRequest&) {
    return HttpResponse{
        .content_type = "text/plain",
        .body = "the content",
        .headers = {{"Content-Disposition", "attachment; filename*=UTF-8''" + escaped + ".txt"}}};
  });
  site_->start_download("long", How::location);
  const auto chooser = dialog();
  ASSERT_TRUE(chooser) << app_->stderr_text();
  display_.key("Return");
  EXPECT_TRUE(eventually([&] { return read_file(folder_ / fitting) == "the content"; }))
      << "not saved under the fitting name; the folder holds "
      << testing::PrintToString(names_in(folder_)) << "\n"
      << app_->stderr_text();
  EXPECT_TRUE(gone(chooser->id));
}

INSTANTIATE_TEST_SUITE_P(Origins, Downloads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OtherOrigin" : "FrontEnd"; });

}  // namespace
}  // namespace orvel::e2e
