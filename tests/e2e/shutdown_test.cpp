#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "harness/app_process.h"
#include "harness/drag_files.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Whether process `pid` has a descriptor open on `path`.
bool has_open(pid_t pid, const fs::path& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// A read that waits on a worker must not keep the program alive once its window is closed.
TEST(Shutdown, ClosingTheWindowWhileAReadWaitsEndsTheProgramAtOnceWithZero) {
  const fs::path folder =
      fs::canonical(fs::temp_directory_path()) / ("orvel-shutdown-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "probe.txt") << "ready";
  const fs::path fifo = folder / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR);  // a writer that never writes
  ASSERT_GE(writer, 0);

  LoopbackServer server;
  server.serve_page("/dashboard/", "shutdown.html");
  server.route("/reading", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app(
      {.frontend_url = server.url("/dashboard/?probe=" + (folder / "probe.txt").string() +
                                  "&fifo=" + fifo.string())});
  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  ASSERT_TRUE(window) << app.stderr_text();
  EXPECT_EQ(drag_files_to(600, 400, {folder.string()}), 0);

  const auto reading = server.wait_for("/reading", 60s);
  ASSERT_TRUE(reading) << app.stderr_text();
  ASSERT_EQ(reading->body, "started");
  // The read has the FIFO open on a worker: it waits there.
  for (const auto until = std::chrono::steady_clock::now() + 30s;
       !has_open(app.pid(), fifo) && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(has_open(app.pid(), fifo));

  display.request_close(window->id);
  EXPECT_EQ(app.wait_exit(10s), 0) << app.stderr_text();

  ::close(writer);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace orvel::e2e
