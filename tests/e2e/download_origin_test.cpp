#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "harness/app_process.h"
#include "harness/http_server.h"
#include "harness/x11_windows.h"

namespace orvel::e2e {
namespace {

using namespace std::chrono_literals;

// A frame of another site, in the front end's page, makes a download itself.
struct Case {
  const char* name;
  const char* kind;  // as pages/download_origin_frame.html reads it
  bool sandboxed;    // the frame has an opaque origin: its blobs are "blob:null/..."
  bool site_named;   // the dialog names the frame's site; otherwise no site at all
};

constexpr Case kCases[] = {
    {"ForeignFramesDataAddress", "data", false, false},
    {"SandboxedFramesBlob", "blob", true, false},
    {"ForeignFramesBlob", "blob", false, true},
    {"ForeignFramesLink", "link", false, true},
};

class DownloadOrigin : public ::testing::TestWithParam<Case> {};

// The save dialog names the site whose content it is, never the front end for another site's
// frame.
TEST_P(DownloadOrigin, TheDialogNamesTheDownloadsOwnSiteOrNone) {
  const Case& c = GetParam();
  LoopbackServer front;
  LoopbackServer frame_site;
  front.serve_page("/dashboard/", "download_origin.html");
  frame_site.serve_page("/frame", "download_origin_frame.html");
  frame_site.route("/origin/ready", [](const HttpRequest&) { return HttpResponse{.body = "ok"}; });
  frame_site.route("/made.txt", [](const HttpRequest&) {
    return HttpResponse{.content_type = "text/plain", .body = "made by the frame's site"};
  });
  std::string url =
      front.url("/dashboard/") + "?frame=" + frame_site.url("/frame") + "%3Fkind%3D" + c.kind;
  if (c.sandboxed) url += "&sandbox=1";
  AppProcess app({.frontend_url = url});
  ASSERT_TRUE(frame_site.wait_for("/origin/ready", 60s)) << app.stderr_text();
  XDisplay display;
  const auto window = display.wait_for_window(app.pid(), 30s, "Orvel");
  ASSERT_TRUE(window);

  display.click(window->id, window->width / 2, window->height / 2);
  const auto dialog = display.wait_for_window(app.pid(), 60s, [&](const XWindowInfo& shown) {
    return shown.title.starts_with("Save a download");
  });
  ASSERT_TRUE(dialog) << app.stderr_text();
  const std::string site = "http://127.0.0.1:" + std::to_string(frame_site.port());
  EXPECT_EQ(dialog->title,
            "Save a download from " + (c.site_named ? site : std::string("an unknown site")));
  display.focus(dialog->id);
  display.key("Escape");
  app.terminate();
  EXPECT_EQ(app.wait_exit(20s), 0) << app.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Frames, DownloadOrigin, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvel::e2e
