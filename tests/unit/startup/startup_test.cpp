#include "startup/run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "context/build_context.h"
#include "fakes/fake_windowing.h"
#include "platform/os_file.h"
#include "platform/process.h"
#include "support/panic.h"

namespace orvel::startup {
namespace {

class StartupDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

context::AppContext good_context(context::EmbeddedAssets assets) {
  return context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"},
                                     std::move(assets));
}

// A windowing factory that writes a marker, so a test can see whether start-up got that far.
platform::WindowingFactory marking_factory(std::function<void(fakes::FakeWindowing&)> script,
                                           std::optional<std::string> fail_create = {}) {
  return [script, fail_create]() -> support::Result<std::unique_ptr<platform::Windowing>> {
    (void)platform::write_stderr("[windowing made]\n");
    auto fake = std::make_unique<fakes::FakeWindowing>();
    fake->while_running = script;
    fake->fail_create = fail_create;
    return std::unique_ptr<platform::Windowing>(std::move(fake));
  };
}

TEST(Startup, RegistersTheFourServiceSetsInOrder) {
  const shell::AppBuilder builder = startup_builder();
  std::vector<std::string> names;
  for (const auto& set : builder.service_sets()) names.push_back(set.name);
  EXPECT_EQ(names, (std::vector<std::string>{"dialog", "fs", "shell", "opener"}));
}

TEST_F(StartupDeathTest, FailedContextBuildReportsOnceAndStopsWith101) {
  const StartupDeps deps{
      .build_context =
          [](context::EmbeddedAssets assets) {
            return context::build_context_from({.frontend_url = "https://exa mple.org/dashboard/"},
                                               std::move(assets));
          },
      .make_windowing = marking_factory(nullptr),
  };
  // One report naming the context thread, then the single line; no window layer is ever made.
  EXPECT_EXIT(std::exit(main_entry(deps)), ::testing::ExitedWithCode(101),
              "^\nthread 'generated wevra context creation' \\([0-9]+\\) panicked at "
              "src\\\\lib:98:14:\n[^\n]*exa mple[^\n]*\n"
              "the generated Wevra `Context` panicked during creation\n$");
}

TEST_F(StartupDeathTest, BadVersionAlsoStopsTheBuild) {
  const StartupDeps deps{
      .build_context =
          [](context::EmbeddedAssets assets) {
            return context::build_context_from(
                {.frontend_url = "https://app.orvel.fr/dashboard/", .version = "1.0"},
                std::move(assets));
          },
      .make_windowing = marking_factory(nullptr),
  };
  EXPECT_EXIT(std::exit(main_entry(deps)), ::testing::ExitedWithCode(101),
              "panicked at src\\\\lib:98:14:\n[^\n]*SemVer[^\n]*\n"
              "the generated Wevra `Context` panicked during creation\n$");
}

TEST_F(StartupDeathTest, WindowingFailureStopsWith101AtTheRunLoopSite) {
  const StartupDeps deps{
      .build_context = &good_context,
      .make_windowing =
          [] {
            return support::Result<std::unique_ptr<platform::Windowing>>(
                support::make_error("failed to initialize gtk: cannot open display"));
          },
  };
  // The report shows the system's id of the thread, which start-up gives the reports.
  EXPECT_EXIT(
      std::exit(main_entry(deps)), ::testing::ExitedWithCode(101),
      "^\nthread 'main' \\([1-9][0-9]*\\) panicked at src\\\\lib:99:10:\n"
      "error while running Orvel desktop: failed to initialize gtk: cannot open display\n$");
}

TEST_F(StartupDeathTest, WindowCreationFailureAtFirstReadyStopsWith101) {
  const StartupDeps deps{.build_context = &good_context,
                         .make_windowing = marking_factory(nullptr, "no window for you")};
  EXPECT_EXIT(
      std::exit(main_entry(deps)), ::testing::ExitedWithCode(101),
      "thread 'main' \\([0-9]+\\) panicked at [^\n]*:\nFailed to setup app: no window for you\n$");
}

TEST_F(StartupDeathTest, ClosingTheOnlyWindowEndsWithZero) {
  const StartupDeps deps{
      .build_context = &good_context,
      .make_windowing = marking_factory([](fakes::FakeWindowing& w) { w.close("main"); }),
  };
  EXPECT_EXIT(std::exit(main_entry(deps)), ::testing::ExitedWithCode(0),
              "^\\[windowing made\\]\n$");
}

TEST_F(StartupDeathTest, ContextThreadHasItsEightMebibyteStack) {
  // A build that needs several MiB of stack completes on the context thread.
  const StartupDeps deps{
      .build_context =
          [](context::EmbeddedAssets assets) {
            volatile char big[6 * 1024 * 1024];
            big[0] = 1;
            big[sizeof(big) - 1] = big[0];
            return good_context(std::move(assets));
          },
      .make_windowing = marking_factory([](fakes::FakeWindowing& w) { w.close("main"); }),
  };
  EXPECT_EXIT(std::exit(main_entry(deps)), ::testing::ExitedWithCode(0), "");
}

// Every end of the process that still runs code removes the new files of whole-file writes in
// progress, so that none is left beside its file: a panic or an exception that leaves start-up,
// std::terminate, SIGHUP, SIGQUIT. Each child begins a write, then meets its end in the loop.
TEST_F(StartupDeathTest, EveryEndRemovesTheNewFilesOfWritesInProgress) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes in the folder the test reads
  const struct rlimit no_core {};            // SIGQUIT's core is not wanted
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  std::string pattern = (std::filesystem::temp_directory_path() / "orvel-ends-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(pattern.data());
  std::ofstream(folder / "a.txt") << "old";
  const auto ending = [&](std::function<void()> end) {
    const StartupDeps deps{.build_context = &good_context,
                           .make_windowing = marking_factory([end, folder](fakes::FakeWindowing&) {
                             auto write =
                                 platform::system_file_replacer().begin(folder / "a.txt", {});
                             const std::vector<std::uint8_t> bytes(4096, 'n');
                             if (!write || !write.value()->write_all(bytes)) std::_Exit(3);
                             end();
                           })};
    std::exit(main_entry(deps));
  };
  const auto left = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  };
  EXPECT_EXIT(ending([] { support::panic("stop"); }), ::testing::ExitedWithCode(101), "stop");
  EXPECT_EQ(left(), std::set<std::string>{"a.txt"});
  EXPECT_EXIT(ending([] { throw std::runtime_error("thrown"); }), ::testing::ExitedWithCode(101),
              "thrown");
  EXPECT_EQ(left(), std::set<std::string>{"a.txt"});
  EXPECT_EXIT(ending([] { std::terminate(); }), ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(left(), std::set<std::string>{"a.txt"});
  for (const int signal_number : {SIGHUP, SIGQUIT}) {
    // The signal ends the process from the thread that watches for it, whatever the loop does.
    EXPECT_EXIT(ending([signal_number] {
                  ::kill(::getpid(), signal_number);
                  for (;;) ::pause();
                }),
                ::testing::KilledBySignal(signal_number), "")
        << signal_number;
    EXPECT_EQ(left(), std::set<std::string>{"a.txt"}) << signal_number;
  }
  std::ifstream in(folder / "a.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  std::filesystem::remove_all(folder);
}

TEST(Panic, ReportForm) {
  EXPECT_EQ(support::format_panic_report("main", 42, {"src\\lib", 99, 10}, "boom"),
            "\nthread 'main' (42) panicked at src\\lib:99:10:\nboom\n");
}

// What knows the system's thread ids and standard error is given to the reports from outside.
TEST(Panic, ReportsGoWhereTheOutputSaysWithItsThreadIds) {
  static std::string written;
  written.clear();
  support::set_panic_output({.thread_id = [] { return std::uint64_t{4711}; },
                             .write = [](std::string_view report) { written += report; }});
  support::set_current_thread_name("reporter");
  EXPECT_THROW(support::panic("boom", {"a.cpp", 1, 2}), support::Panic);
  support::set_panic_output({});  // back to the C library's standard error
  support::set_current_thread_name({});
  EXPECT_EQ(written, "\nthread 'reporter' (4711) panicked at a.cpp:1:2:\nboom\n");
}

}  // namespace
}  // namespace orvel::startup
