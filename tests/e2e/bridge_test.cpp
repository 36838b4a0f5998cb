#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/run_page.h"

namespace orvel::e2e {
namespace {

using nlohmann::json;

TEST(Bridge, ThePageCallsCommandsAndGetsTheirAnswersAndRefusals) {
  const json r = run_page("bridge.html");
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  EXPECT_EQ(r["isWevra"], true);
  EXPECT_EQ(r["version"], json({{"ok", "1.0.0"}}));
  EXPECT_EQ(r["name"], json({{"ok", "Orvel"}}));
  EXPECT_EQ(r["identifier"], json({{"ok", "fr.orvel.dashboard"}}));
  EXPECT_EQ(r["bundleType"], json({{"ok", "nsis"}}));
  EXPECT_EQ(r["confirm"], json({{"error", "Command plugin:dialog|confirm not allowed by ACL"}}));
  EXPECT_EQ(r["tray"], json({{"error", "plugin tray not found"}}));
  EXPECT_EQ(r["listener"], json({{"error", "Command register_listener not found"}}));
  EXPECT_EQ(r["ownCommand"], json({{"error", "Command my_command not found"}}));
  EXPECT_EQ(r["bytesArgs"], json({{"error",
                                   "invalid args `rgba` for command `new`: command new expected a "
                                   "value for key rgba but the IPC "
                                   "call used a bytes payload"}}));
  EXPECT_EQ(r["image"]["rgba"], json({{"ok", {1, 2, 3, 4}}}));
  EXPECT_EQ(r["image"]["size"], json({{"ok", {{"width", 1}, {"height", 1}}}}));
  EXPECT_EQ(r["image"]["close"], json({{"ok", nullptr}}));
  EXPECT_EQ(
      r["image"]["again"],
      json({{"error", "The resource id " + std::to_string(r["image"]["rid"].get<std::uint32_t>()) +
                          " is invalid."}}));
  EXPECT_EQ(
      r["badArgs"],
      json({{"error",
             "invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"}}));
  const json asset_errors = json::array(
      {{{"status", 500}, {"text", "asset not found: index.html"}, {"type", "text/plain"}},
       {{"status", 500}, {"text", "asset not found: js/app.js"}, {"type", "text/plain"}},
       {{"status", 500}, {"text", "asset not found: a b"}, {"type", "text/plain"}}});
  EXPECT_EQ(r["assets"], asset_errors);
  EXPECT_EQ(r["many"], json({{"count", 400}, {"right", true}, {"leftoverCallbacks", 0}}));
}

TEST(Bridge, TheInternalsObjectAsThePageSeesIt) {
  const json r = run_page("bridge.html");
  ASSERT_FALSE(r.contains("crashed")) << r.dump(2);
  const json read_only = {{"writable", false}, {"enumerable", false}, {"configurable", false}};
  for (const char* name : {"invoke", "transformCallback", "unregisterCallback", "runCallback",
                           "convertFileSrc", "ipc", "postMessage"}) {
    json expected = read_only;
    expected["type"] = "function";
    EXPECT_EQ(r["members"][name], expected) << name;
  }
  EXPECT_EQ(r["members"]["metadata"]["writable"], false);
  EXPECT_EQ(r["members"]["callbacks"]["configurable"], false);
  EXPECT_EQ(
      r["members"]["plugins"],
      json({{"writable", true}, {"enumerable", true}, {"configurable", true}, {"type", "object"}}));
  EXPECT_EQ(r["keys"], json::array({"plugins"}));
  EXPECT_EQ(r["windowFlags"]["isWevra"], json({{"writable", false},
                                               {"enumerable", false},
                                               {"configurable", false},
                                               {"type", "boolean"}}));
  EXPECT_EQ(r["metadata"], json({{"currentWindow", {{"label", "main"}}},
                                 {"currentWebview", {{"label", "main"}}}}));
  // The engine's local schemes are custom schemes at localhost.
  EXPECT_EQ(r["convertFileSrc"], "asset://localhost/C%3A%5CUsers%5Ca%20b%5Cx.png");
  EXPECT_EQ(r["convertIpc"], "ipc://localhost/plugin%3Adialog%7Cmessage");
  EXPECT_EQ(r["afterAssign"], json({{"invoke", "function"}, {"isWevra", true}}));
}

}  // namespace
}  // namespace orvel::e2e
