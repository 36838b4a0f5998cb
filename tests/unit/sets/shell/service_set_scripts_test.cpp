/*
 * Checks the page scripts embedded into the binary. Each script must be non-empty and end with a
 * line break so it survives being wrapped. The shell link script must carry the exact pattern the
 * shell command checks. The dialog, shell and opener sets must carry their scripts for the main
 * frame only, and the opener set carries none when opening links on click is off.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "embedded_text.h"
#include "sets/dialog/dialog_set.h"
#include "sets/opener/opener_set.h"
#include "sets/shell/open_pattern.h"
#include "sets/shell/shell_set.h"

namespace orvel::sets {
namespace {

TEST(ShellServiceSetScripts, AreCarriedAndSurviveTheWrapping) {
  const std::vector<std::pair<std::string_view, std::string_view>> scripts = {
      {"dialog", embedded::service_sets_dialog_js},
      {"shell links", embedded::service_sets_shell_links_js},
      {"opener links", embedded::service_sets_opener_links_js},
      {"path constants", embedded::service_sets_path_constants_js},
      {"event set", embedded::service_sets_event_set_js},
      {"drag region", embedded::service_sets_drag_region_js},
  };
  for (const auto& [name, script] : scripts) {
    EXPECT_FALSE(script.empty()) << name;
    // Each is wrapped as "(function () { " + script + " })();": a last line that is a comment
    // without a line break would swallow the closing of the wrapper.
    EXPECT_TRUE(script.ends_with('\n')) << name;
  }
}

// Takes the text between the first String.raw` and the next backtick, then compares it byte for
// byte with kOpenPattern. The script's pattern must therefore be written as a raw template with no
// backtick inside.
TEST(ShellServiceSetScripts, ShellLinkScriptTestsTheShellsOwnPattern) {
  const std::string_view script = embedded::service_sets_shell_links_js;
  constexpr std::string_view kOpen = "String.raw`";
  const auto begin = script.find(kOpen);
  ASSERT_NE(begin, std::string_view::npos);
  const auto end = script.find('`', begin + kOpen.size());
  ASSERT_NE(end, std::string_view::npos);
  EXPECT_EQ(script.substr(begin + kOpen.size(), end - begin - kOpen.size()), shell::kOpenPattern);
}

// Each set's page_script must equal the embedded text exactly, so editing either side alone breaks
// these checks.
TEST(ShellServiceSetScripts, BelongToTheirSets) {
  const auto dialog = dialog::dialog_set();
  EXPECT_EQ(dialog.name, "dialog");
  EXPECT_EQ(dialog.page_script, std::string(embedded::service_sets_dialog_js));
  EXPECT_TRUE(dialog.page_script_main_frame_only);

  const auto shell = shell::shell_set();
  EXPECT_EQ(shell.page_script, std::string(embedded::service_sets_shell_links_js));
  EXPECT_TRUE(shell.page_script_main_frame_only);

  const auto opener = opener::opener_set({.open_links_on_click = true});
  EXPECT_EQ(opener.name, "opener");
  EXPECT_EQ(opener.page_script, std::string(embedded::service_sets_opener_links_js));
  EXPECT_TRUE(opener.page_script_main_frame_only);
  EXPECT_FALSE(opener::opener_set({.open_links_on_click = false}).page_script.has_value());
}

}  // namespace
}  // namespace orvel::sets
