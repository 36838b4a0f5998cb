// Closing the last window while asynchronous commands still run on the workers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "context/build_context.h"
#include "fakes/fake_windowing.h"
#include "fakes/signal.h"
#include "sets/fs/fs_set.h"
#include "shell/app.h"

namespace orvel::shell {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

// A FIFO in a folder of its own whose writing end the test holds: a reader waits in its read until
// the test lets go.
class HeldFifo {
 public:
  HeldFifo() {
    std::string pattern = (stdfs::temp_directory_path() / "orvel-shutdown-XXXXXX").string();
    folder_ = stdfs::canonical(mkdtemp(pattern.data()));
    path_ = folder_ / "pipe";
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
    writer_ = ::open(path_.c_str(), O_RDWR);  // does not wait for a reader
    EXPECT_GE(writer_.load(), 0);
  }
  ~HeldFifo() {
    release();
    stdfs::remove_all(folder_);
  }
  HeldFifo(const HeldFifo&) = delete;
  HeldFifo& operator=(const HeldFifo&) = delete;

  [[nodiscard]] const stdfs::path& folder() const { return folder_; }
  [[nodiscard]] const stdfs::path& path() const { return path_; }
  // Every reader reaches the end.
  void release() {
    if (const int writer = writer_.exchange(-1); writer >= 0) ::close(writer);
  }
  // Descriptors of this process open on the FIFO, the test's own left out.
  [[nodiscard]] int readers() const {
    int count = 0;
    for (const auto& entry : stdfs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (stdfs::read_symlink(entry.path(), error) == path_) ++count;
    }
    return count - (writer_.load() >= 0 ? 1 : 0);
  }

 private:
  stdfs::path folder_;
  stdfs::path path_;
  std::atomic<int> writer_{-1};
};

// What the page would have received: every answer the bridge gave, and how many of them the loop
// still took to deliver.
class PageAnswers {
 public:
  // A responder that hands its answer to the loop, as the web-view layer does.
  platform::SchemeResponder responder(platform::Windowing& loop) {
    return [this, &loop](platform::SchemeResponse response) {
      const bool delivered = loop.post([] {});
      std::string text = "error";
      for (const auto& [name, value] : response.headers) {
        if (name == "Wevra-Response") text = value;
      }
      if (text == "error") text += " " + std::string(response.body.begin(), response.body.end());
      signal_.change([&] {
        given_.push_back(text);
        delivered_ += delivered ? 1 : 0;
      });
    };
  }
  [[nodiscard]] std::size_t count(std::string_view text) const {
    return signal_.read(
        [&] { return static_cast<std::size_t>(std::count(given_.begin(), given_.end(), text)); });
  }
  [[nodiscard]] int delivered() const {
    return signal_.read([&] { return delivered_; });
  }
  // Waits until the page has `total` answers; false when they did not come within `limit`.
  [[nodiscard]] bool wait_for(std::size_t total, std::chrono::milliseconds limit) const {
    return signal_.wait([&] { return given_.size() >= total; }, limit);
  }

 private:
  fakes::Signal signal_;  // guards what follows
  std::vector<std::string> given_;
  int delivered_ = 0;
};

// The page asks for the FIFO's text: an asynchronous command that waits in its read.
platform::SchemeRequest read_fifo(const std::string& invoke_key, const stdfs::path& fifo) {
  std::string path = fifo.string();
  std::replace(path.begin(), path.end(), '/', '\\');
  const std::string body = nlohmann::json({{"path", path}}).dump();
  return {.method = "POST",
          .uri = "ipc://localhost/plugin%3Afs%7Cread_text_file",
          .headers = {{"Content-Type", "application/json"},
                      {"Origin", "https://app.orvel.fr"},
                      {"Wevra-Callback", "1"},
                      {"Wevra-Error", "2"},
                      {"Wevra-Invoke-Key", invoke_key}},
          .body = {body.begin(), body.end()}};
}

// The web view shows the front end, whose calls the bridge then takes as its current document's.
void show_front_end(fakes::FakeWindowing& loop) {
  loop.events_of("main").document_replaced("main");
  loop.events_of("main").document_started("main", {"front", "https://app.orvel.fr"});
}

const platform::SchemeHandler& ipc_scheme(const fakes::FakeWindowing& loop) {
  for (const auto& [name, handler] : loop.created.at(0).webview.schemes) {
    if (name == "ipc") return handler;
  }
  throw std::logic_error("no ipc scheme");
}

context::AppContext test_context() {
  return context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"}, {});
}

// The application with the file-system set, whose reads run on the workers.
AppBuilder builder_with_fs() {
  AppBuilder builder;
  builder.add_service_set(sets::fs::fs_set());
  return builder;
}

int worker_count() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

constexpr std::string_view kDropped = R"(error "command read_text_file ended without an answer")";

TEST(Shutdown, CommandsStillQueuedWhenTheLastWindowClosesNeverStartAndThePageGetsNoAnswer) {
  HeldFifo fifo;
  const int workers = worker_count();
  const int calls = workers + 3;
  auto fake = std::make_unique<fakes::FakeWindowing>();
  AppBuilder builder = builder_with_fs();
  const std::string key = builder.invoke_key();
  PageAnswers answers;
  std::thread releaser;
  fake->while_running = [&](fakes::FakeWindowing& loop) {
    loop.drop("main", {fifo.folder().string()});
    show_front_end(loop);
    for (int i = 0; i < calls; ++i)
      ipc_scheme(loop)("main", read_fifo(key, fifo.path()), answers.responder(loop));
    // Every worker waits in its read; the other calls wait for a worker.
    if (!fakes::eventually([&] { return fifo.readers() == workers; })) {
      ADD_FAILURE() << "the workers did not all start reading";
      fifo.release();
    }
    loop.close("main");
    // The reads are let go once the queued calls are gone, or after a while if they are not.
    releaser = std::thread([&] {
      (void)answers.wait_for(static_cast<std::size_t>(calls - workers), 30s);
      fifo.release();
    });
  };

  const auto code =
      run_app(std::move(builder), test_context(), fakes::windowing_factory(std::move(fake)));
  if (releaser.joinable()) releaser.join();
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(code.value(), 0);
  // The running reads came to their end; the queued ones never started.
  EXPECT_EQ(answers.count("ok"), static_cast<std::size_t>(workers));
  EXPECT_EQ(answers.count(kDropped), static_cast<std::size_t>(calls - workers));
  EXPECT_EQ(answers.delivered(), 0);
}

TEST(Shutdown, TheProcessEndsWhenTheLoopEndsWhileACommandStillRuns) {
  HeldFifo fifo;
  auto fake = std::make_unique<fakes::FakeWindowing>();
  AppBuilder builder = builder_with_fs();
  const std::string key = builder.invoke_key();
  PageAnswers answers;
  fake->while_running = [&](fakes::FakeWindowing& loop) {
    loop.drop("main", {fifo.folder().string()});
    show_front_end(loop);
    ipc_scheme(loop)("main", read_fifo(key, fifo.path()), answers.responder(loop));
    EXPECT_TRUE(fakes::eventually([&] { return fifo.readers() == 1; }));
    loop.close("main");
  };
  int ended_with = -1;
  int reading_at_end = -1;
  const ProcessEnd end = [&](int status) {
    ended_with = status;
    reading_at_end = fifo.readers();
    fifo.release();  // the product's end never returns; here the test tears down after it
  };

  const auto code = run_app(std::move(builder), test_context(),
                            fakes::windowing_factory(std::move(fake)), {}, end);
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(ended_with, 0);
  EXPECT_EQ(reading_at_end, 1);  // the end did not wait for the read
  EXPECT_EQ(answers.count("ok"), 1u);
  EXPECT_EQ(answers.delivered(), 0);
}

}  // namespace
}  // namespace orvel::shell
