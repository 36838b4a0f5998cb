#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Makes a program the desktop's default handler of web, mail and telephone addresses, inside the
// test's own XDG folders: it writes each address it is given to a file. It also stands for the
// handlers of what must never be opened (script addresses, local text files), so that opening
// one by mistake is recorded too.
fs::path install_recording_handler(const fs::path& home) {
  const fs::path record = home / "opened.txt";
  const fs::path program = home / "record-address";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  fs::create_directories(home / "data" / "applications");
  std::ofstream(home / "data" / "applications" / "orvel-recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << program.string() << " %u\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/"
         "mailto;x-scheme-handler/tel;x-scheme-handler/javascript;text/plain;\n"
      << "NoDisplay=true\n";
  std::ofstream list(home / "config" / "mimeapps.list");
  list << "[Default Applications]\n";
  for (const char* type :
       {"x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto",
        "x-scheme-handler/tel", "x-scheme-handler/javascript", "text/plain"}) {
    list << type << "=orvel-recorder.desktop\n";
  }
  return record;
}

TEST(Links, NewWindowAndModifierClicksReachTheDefaultHandler) {
  LoopbackServer server;
  server.serve_page("/dashboard/", "links.html");
  server.route("/report", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  AppProcess app({.frontend_url = server.url("/dashboard/")});
  const fs::path record = install_recording_handler(app.home());

  const auto places_report = server.wait_for("/report", 60s);
  ASSERT_TRUE(places_report) << app.stderr_text();
  const auto places = nlohmann::json::parse(places_report->body);
  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  ASSERT_TRUE(window);

  struct Click {
    const char* id;
    unsigned modifiers;
    const char* opened;  // nullptr: nothing may open
  };
  std::vector<std::string> expected;
  // Waits until the handler has recorded as many addresses as expected so far.
  const auto wait_for_record = [&] {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (lines_of(record).size() < expected.size() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
  };
  for (const Click& click : {
           Click{"https", XDisplay::none, "https://example.org/a?x=1"},
           Click{"mailto", XDisplay::none, "mailto:someone@example.org"},
           Click{"tel", XDisplay::none, "tel:+33123456789"},
           Click{"mailto-query", XDisplay::none, "mailto:?subject=hi"},
           Click{"ctrl", XDisplay::ctrl, "http://example.org/ctrl"},
           Click{"shift", XDisplay::shift, "https://example.org/shift"},
           Click{"javascript", XDisplay::none, nullptr},
           Click{"file", XDisplay::none, nullptr},
       }) {
    display.click(window->id, places[click.id]["x"], places[click.id]["y"], click.modifiers);
    if (click.opened) expected.push_back(click.opened);
    wait_for_record();
    EXPECT_EQ(lines_of(record), expected) << "after clicking " << click.id << "\n"
                                          << app.stderr_text();
  }
  // Nothing arrives late for the refused ones: a link clicked after them opens, and nothing came
  // before it but what was expected.
  display.click(window->id, places["marker"]["x"], places["marker"]["y"]);
  expected.push_back("https://example.org/marker");
  wait_for_record();
  EXPECT_EQ(lines_of(record), expected) << app.stderr_text();

  // The page itself never navigated away, and was loaded once.
  const auto requests = server.requests();
  for (const auto& request : requests) EXPECT_NE(request.path, "/left");
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const HttpRequest& r) { return r.path == "/dashboard/"; }),
            1);
  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
}

}  // namespace
}  // namespace orvel::e2e
