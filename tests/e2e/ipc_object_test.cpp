#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

#include "harness/http_server.h"
#include "harness/page_policies.h"
#include "harness/run_page.h"

namespace orvel::e2e {
namespace {

using nlohmann::json;

std::string page_text(const std::string& file) {
  std::ifstream in(std::string(ORVEL_E2E_PAGES) + "/" + file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every change was refused (a throw, or false from a Reflect call) and left window.ipc as it was.
void expect_all_refused(const json& changes, std::string_view who) {
  ASSERT_TRUE(changes.is_object()) << who << ": " << changes.dump(2);
  EXPECT_GE(changes.size(), 20u) << who;
  for (const auto& [name, outcome] : changes.items()) {
    EXPECT_NE(outcome[0], "done") << who << " " << name;
    EXPECT_EQ(outcome[1], true) << who << " " << name << ": window.ipc changed";
  }
}

TEST(IpcObject, WindowIpcSurvivesEveryChangeAPageOrItsChildFrameTries) {
  const auto frame_and_script = [](LoopbackServer& server) {
    server.serve_page("/dashboard/ipc_frozen_frame.html", "ipc_frozen_frame.html");
    server.route("/dashboard/ipc_changes.js", [script = page_text("ipc_changes.js")](const auto&) {
      return HttpResponse{.content_type = "text/javascript", .body = script};
    });
  };
  // The bridge scheme is blocked, so that calls go through window.ipc; eval is forbidden too.
  const json r =
      run_page("ipc_frozen.html", {.headers = kBlockingPolicy, .serve_more = frame_and_script});
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);

  // A frozen object with one member, the same function at every read, on a window property that
  // is neither writable nor configurable.
  EXPECT_EQ(r["shape"], json({{"window", {false, false, false}},
                              {"member", {false, true, false}},
                              {"keys", {"postMessage"}},
                              {"frozen", true},
                              {"functionFrozen", true},
                              {"same", true},
                              {"intact", true}}));
  expect_all_refused(r["page"], "page");
  EXPECT_EQ(r["sloppyAssignment"], "window.ipc cannot be changed");
  // The child frame cannot even read the parent's postMessage, nor change anything.
  EXPECT_EQ(r["frame"]["read"], "threw: window.ipc belongs to another document");
  expect_all_refused(r["frame"]["changes"], "child frame");
  EXPECT_EQ(r["intactAfterFrame"], true);
  // ...and postMessage still posts.
  EXPECT_EQ(r["version"], json({{"ok", "1.0.0"}}));
}

}  // namespace
}  // namespace orvel::e2e
