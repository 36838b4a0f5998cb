// Each document is judged by its own origin and its own identity: what one document started never
// runs twice, reaches another document, or counts as another's.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/run_page.h"

namespace orvel::e2e {
namespace {

using nlohmann::json;

// A page of the front end's own address that the server sandboxes has an opaque origin: it is a
// page of another origin to the access check, on the message road as on the bridge.
TEST(DocumentIdentity, ASandboxedPageAtTheFrontEndsAddressGetsTheRemoteRefusal) {
  const json r = run_page("sandboxed.html",
                          {.headers = {{"Content-Security-Policy", "sandbox allow-scripts"}}});
  EXPECT_EQ(r["origin"], "null");
  // The bridge judges the request's "Origin" header, which is "null".
  for (const char* call : {"version", "message", "echo"})
    EXPECT_EQ(r["bridge"][call], json({{"error", "Origin header is not a valid URL"}})) << call;
  EXPECT_EQ(r["message"]["version"],
            json({{"error", "Command plugin:app|version not allowed by ACL"}}));
  EXPECT_EQ(r["message"]["message"],
            json({{"error", "Command plugin:dialog|message not allowed by ACL"}}));
  EXPECT_EQ(r["message"]["echo"], json({{"error", "Command plugin:e2e|echo not allowed by ACL"}}));
}

// The page comes back by Back: whether the engine restores it or loads it afresh, its listeners
// hear the next emit.
TEST(DocumentIdentity, AfterBackThePageHearsItsEvents) {
  const json r = run_page("back_first.html", {.serve_more = [](LoopbackServer& server) {
                            server.serve_page("/dashboard/back_away.html", "back_away.html");
                          }});
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  EXPECT_EQ(r["heard"], 1) << r.dump();
}

// A blob: document the front end made has the front end's origin, and both roads serve it.
TEST(DocumentIdentity, ABlobPageOfTheFrontEndIsServedOnBothRoads) {
  const json r = run_page("blob_maker.html");
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  EXPECT_EQ(r["url"], "blob:");
  for (const char* road : {"bridge", "message"}) {
    SCOPED_TRACE(road);
    const json& got = r[road];
    EXPECT_EQ(got["version"], json({{"ok", "1.0.0"}}));
    EXPECT_TRUE(got["listen"].contains("ok")) << got.dump();
    EXPECT_EQ(got["heard"], true);
    EXPECT_EQ(got["sent"], json({{"ok", 2}}));
    EXPECT_EQ(got["messages"], 9000);
  }
}

TEST(DocumentIdentity, ACallWhoseRequestANavigationCancelsRunsOnce) {
  const json r = run_page("once_first.html", {.serve_more = [](LoopbackServer& server) {
                            server.serve_page("/dashboard/once_next.html", "once_next.html");
                          }});
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  EXPECT_EQ(r["settled"], 0);
  EXPECT_EQ(r["runs"], 1);
}

struct Successor {
  const char* how;   // "navigate", "reload" or "blob"
  const char* road;  // how the predecessor calls: "bridge" or "message"
};

// A document of the same origin follows one that left work of every kind under way: none of the
// predecessor's scripts runs in it (counted there with hooked built-ins, as a page that wanted the
// data would) and none of its queued channel data is the successor's to take.
TEST(DocumentIdentity, ASameOriginSuccessorGetsNothingOfItsPredecessor) {
  for (const Successor& s :
       {Successor{"navigate", "bridge"}, Successor{"reload", "bridge"}, Successor{"blob", "bridge"},
        Successor{"navigate", "message"}, Successor{"reload", "message"}}) {
    SCOPED_TRACE(std::string(s.how) + " after calls over the " + s.road);
    const json r =
        run_page("successor_first.html",
                 {.serve_more =
                      [](LoopbackServer& server) {
                        for (const char* file : {"successor_first.html", "successor_next.html",
                                                 "successor_counts.js", "successor_next.js"})
                          server.serve_page("/dashboard/" + std::string(file), file);
                      },
                  .query = "how=" + std::string(s.how) + "&road=" + s.road});
    ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
    EXPECT_EQ(r["settled"], 0);
    EXPECT_EQ(r["leaked"], 0) << r.dump(2);
    EXPECT_EQ(r["nameKept"], true);
    EXPECT_EQ(r["held"], std::string(s.road) == "bridge" ? 20 : 0);
    EXPECT_EQ(r["fetched"], json::array());
  }
}

}  // namespace
}  // namespace orvel::e2e
