#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "common/missing_tool.h"
#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/page_policies.h"
#include "harness/process_tree.h"
#include "harness/x11_windows.h"

// A packager's install of this build, and the installed program started from where it was put.
namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;
using ClassHint = std::pair<std::string, std::string>;  // WM_CLASS: instance, class

constexpr const char* kIdentifier = "fr.orvel.dashboard";
constexpr const char* kModuleFile = "liborvel-ipc.so";

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int status = -1;
  std::string output;  // standard output and standard error
};

// Runs a command line of quoted arguments through the shell.
Outcome run(const std::string& command) {
  Outcome outcome;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return outcome;
  std::array<char, 4096> buffer;
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    outcome.output.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// The keys of the desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> desktop_entry(const fs::path& path) {
  std::map<std::string, std::string> keys;
  std::ifstream in(path);
  bool in_group = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[")) in_group = line == "[Desktop Entry]";
    const auto equals = line.find('=');
    if (in_group && equals != std::string::npos)
      keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

// The width and height a PNG file's header gives.
std::optional<std::pair<int, int>> png_size(const fs::path& path) {
  const std::string bytes = file_text(path);
  if (bytes.size() < 24 || !bytes.starts_with("\x89PNG\r\n\x1a\n") ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  const auto be32 = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return std::pair{be32(16), be32(20)};
}

// Whether a web process of `app` has mapped the module file `module`, waiting for one to.
bool web_process_maps(pid_t app, const fs::path& module, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    for (const pid_t pid : web_processes_of(app)) {
      if (file_text("/proc/" + std::to_string(pid) + "/maps").find(module.string()) !=
          std::string::npos)
        return true;
    }
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// The product opens its compiled-in remote front end. Started in a network namespace of its own,
// with no interface but a loopback that is down, it cannot reach any address at all; `unshare`
// runs it in place, so the process keeps its id. Nullopt when this system cannot make one.
std::optional<std::vector<std::string>> isolated_from_network(const fs::path& program) {
  const std::string unshare = "/usr/bin/unshare";
  const std::string flags = ::geteuid() == 0 ? "-n" : "-rn";
  if (run(unshare + " " + flags + " true").status != 0) return std::nullopt;
  return std::vector<std::string>{unshare, flags, "--", program.string()};
}

// Starts the product `program` cut off from the network and checks what the desktop sees of it:
// its window, named and classed as the desktop entry says, the profile folder named by the
// identifier that it was built with, and its web processes running `module`; then ends it.
void expect_starts_with_module(const fs::path& program, const fs::path& module) {
  const auto isolated = isolated_from_network(program);
  if (!isolated) ORVEL_MISSING_TOOL("a network namespace (unshare -n)");
  AppProcess app({.program = isolated->front(),
                  .arguments = std::vector<std::string>(isolated->begin() + 1, isolated->end())});

  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 60s, "Orvel");
  ASSERT_TRUE(window) << app.stderr_text();
  const ClassHint expected_class{kIdentifier, kIdentifier};
  EXPECT_EQ(display.class_hint(window->id), expected_class);
  EXPECT_TRUE(fs::is_directory(app.home() / "data" / kIdentifier));
  EXPECT_TRUE(web_process_maps(app.pid(), fs::canonical(module), 60s)) << app.stderr_text();

  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  // The lookup happens before the window is made, so its line would be written by now.
  EXPECT_EQ(app.stderr_text().find("web-process module"), std::string::npos) << app.stderr_text();
}

// `cmake --install` of this build into a temporary prefix, removed at the end.
class Installed : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvel-install-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    prefix_ = pattern;
    const Outcome install = run(quoted(ORVEL_E2E_CMAKE) + " --install " +
                                quoted(ORVEL_E2E_BUILD_DIR) + " --prefix " + quoted(prefix_));
    ASSERT_EQ(install.status, 0) << install.output;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(prefix_, ignored);
  }

  [[nodiscard]] fs::path module() const {
    return prefix_ / ORVEL_E2E_INSTALL_LIBDIR / "orvel/web-extensions" / kModuleFile;
  }

  fs::path prefix_;
};

TEST_F(Installed, PutsTheProgramItsModuleIconsAndDesktopEntryWhereTheDesktopLooks) {
  EXPECT_EQ(fs::status(prefix_ / "bin/orvel").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  EXPECT_TRUE(fs::is_regular_file(module()));

  // The icons in the hicolor theme at the sizes there are, each the size its folder says.
  for (const int size : {32, 128, 256}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon =
        prefix_ / "share/icons/hicolor" / folder / "apps" / (std::string(kIdentifier) + ".png");
    EXPECT_EQ(png_size(icon), std::pair(size, size)) << icon;
  }

  const fs::path entry = prefix_ / "share/applications" / (std::string(kIdentifier) + ".desktop");
  const auto keys = desktop_entry(entry);
  const std::map<std::string, std::string> expected{
      {"Type", "Application"},
      {"Name", "Orvel"},
      {"Comment", "Orvel — tableau de bord métier (desktop)"},
      {"Exec", "orvel"},
      {"Icon", kIdentifier},
      {"Terminal", "false"},
      {"Categories", "Office;"},
      {"StartupWMClass", kIdentifier},
  };
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(fs::exists(prefix_ / "bin" / keys.at("Exec"))) << "Exec names no installed program";

  if (run("command -v desktop-file-validate").status != 0) {
    ORVEL_MISSING_TOOL("desktop-file-validate (desktop-file-utils)");
  }
  const Outcome validation = run("desktop-file-validate " + quoted(entry));
  EXPECT_EQ(validation.status, 0) << validation.output;
  EXPECT_EQ(validation.output, "");
}

TEST_F(Installed, ProgramStartsFromThePrefixWithItsModule) {
  expect_starts_with_module(prefix_ / "bin/orvel", module());
}

// The product opens a remote front end; the test build, the same code opening the test's loopback
// front end, is put beside the installed program and finds the installed module as it does. Its
// page can only call the shell through `window.ipc`, which that module defines.
TEST_F(Installed, APageReachesTheShellThroughTheInstalledModule) {
  const fs::path program = prefix_ / "bin/orvel-e2e-app";
  fs::copy_file(ORVEL_E2E_APP, program);
  ASSERT_FALSE(fs::exists(prefix_ / "bin/web-extensions"));

  LoopbackServer server;
  server.serve_page("/dashboard/", "installed.html", kBlockingPolicy);
  server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app({.frontend_url = server.url("/dashboard/"), .program = program.string()});
  const auto report = server.wait_for("/report", 60s);
  ASSERT_TRUE(report) << app.stderr_text();
  EXPECT_EQ(json::parse(report->body), json({{"ipc", "function"}, {"version", {{"ok", "1.0.0"}}}}));
  EXPECT_TRUE(web_process_maps(app.pid(), fs::canonical(module()), 10s)) << app.stderr_text();

  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
  EXPECT_EQ(app.stderr_text().find("web-process module"), std::string::npos) << app.stderr_text();
}

// The build tree's program finds the module that the build puts next to it.
TEST(BuildTree, ProgramStartsWithTheModuleBesideIt) {
  const fs::path program = ORVEL_E2E_PRODUCT;
  expect_starts_with_module(program, program.parent_path() / "web-extensions" / kModuleFile);
}

}  // namespace
}  // namespace orvel::e2e
