/*
 * Pins the accept pattern of the shell's open command and the command's behaviour around it, with
 * a fake launcher recording what would be opened. The pattern tests call open_pattern_accepts
 * directly, while the fixture runs "open" through the set command runner with the launcher
 * registered as a service. The command reads path, then with, so type and unknown-program failures
 * come before the pattern check. A refused path then fails with kRefusal and opens nothing. An
 * accepted path goes unchanged to the launcher, with the program named by with, or none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_launcher.h"
#include "fakes/run_set_command.h"
#include "ipc/command.h"
#include "sets/shell/open_pattern.h"
#include "sets/shell/shell_set.h"

namespace orvel::sets::shell {
namespace {

using fakes::FakeLauncher;

// The refusal quotes the pattern itself, and open_pattern_refusal must return exactly this text.
constexpr std::string_view kRefusal =
    R"(Scoped command argument at position 0 was found, but failed regex validation ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

TEST(ShellOpenPattern, AcceptsMailTelephoneAndWebAddressesWithAWordCharacterAndOneMore) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"https://ab", true},
      {"http://ab", true},
      {"mailto:ab", true},
      {"tel:12", true},
      {"http://_x", true},
      {"https://a/", true},
      // Characters after the first word character and the one after it do not matter.
      {"https://ab\nzz", true},
      {"https://a b; rm -rf ~", true},
      // "\w" is Unicode: letters, digits and marks of any script.
      {"https://\xC3\xA9x", true},                // é
      {"mailto:\xE6\x97\xA5\xE6\x9C\xAC", true},  // 日本
      {"tel:\xD9\xA3\xD9\xA3", true},             // Arabic-Indic digits
      {"https://\xCC\x81x", true},                // a combining mark first
      // "." is any character but a line feed: a carriage return or a line separator will do.
      {"https://a\r", true},
      {"tel:1\xE2\x80\xA8", true},  // U+2028
      {"https://a", false},
      {"tel:+33", false},
      {"mailto:", false},
      {"mailto:?subject=x", false},
      {"mailto", false},
      {"mailtoab", false},
      {"HTTPS://ab", false},
      {"Https://ab", false},
      {"MAILTO:ab", false},
      {"https:/ab", false},
      {"https:\\\\ab", false},
      {"httpx://ab", false},
      {"https//ab", false},
      {" https://ab", false},
      {"https:// ab", false},
      {"https://-ab", false},
      {"https://[::1]/", false},
      {"https://a\nb", false},
      {"https://\xC2\xA0x", false},  // no-break space
      {"https://\xE2\x82\xAC"
       "x",
       false},  // €
      {"https://\xFF"
       "ab",
       false},  // not UTF-8
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_pattern_accepts(c.text), c.accepted) << '"' << c.text << '"';
  }
}

// Both answers depend only on the opening characters, so the 4,000,000-character tails must not
// change them.
TEST(ShellOpenPattern, DecidesOnLongTextsWithoutReadingThemWhole) {
  EXPECT_TRUE(open_pattern_accepts("https://ab" + std::string(4'000'000, 'x')));
  EXPECT_FALSE(open_pattern_accepts("https://a\n" + std::string(4'000'000, 'x')));
  EXPECT_EQ(open_pattern_refusal(), kRefusal);
}

class ShellOpen : public ::testing::Test {
 protected:
  // The launcher is registered by address, so it is declared before services_ and lives as long as
  // the fixture.
  ShellOpen() { services_.provide<platform::Launcher>(&launcher_); }

  // Runs "open" with `args` and gives its answer.
  ipc::CommandAnswer open(const ipc::Payload& args) {
    // value() throws if the command gives no answer, which fails the test.
    return fakes::run_set_command(set_, "open", args, services_).value();
  }

  static ipc::CommandAnswer failure(std::string_view text) {
    return ipc::answer_failure(std::string(text));
  }
  static ipc::CommandAnswer null() { return ipc::answer_json(nullptr); }

  FakeLauncher launcher_;
  ipc::Services services_;
  orvel::ipc::ServiceSet set_ = shell_set();
};

// open is the set's only command, and it must run asynchronously.
TEST_F(ShellOpen, RunsOnTheWorkerPool) {
  EXPECT_EQ(set_.name, "shell");
  ASSERT_EQ(set_.commands.size(), 1u);
  EXPECT_EQ(set_.commands.at("open").execution, ipc::Execution::async);
}

// The path reaches the launcher exactly as sent, with spaces, extra arguments and shell characters
// kept, and with no program named.
TEST_F(ShellOpen, HandsAnAcceptedAddressToTheDefaultHandlerAsSent) {
  for (const std::string path : {"https://ab", "mailto:ab?subject=hi there&body=x",
                                 "https://ab --new-window", "tel:0612;$(reboot)"}) {
    launcher_.opened.clear();
    EXPECT_EQ(open(nlohmann::json{{"path", path}}), null()) << path;
    EXPECT_EQ(launcher_.opened, (std::vector<FakeLauncher::Opened>{{std::nullopt, path}})) << path;
  }
  // A null "with" is no "with".
  launcher_.opened.clear();
  EXPECT_EQ(open(nlohmann::json{{"path", "https://ab"}, {"with", nullptr}}), null());
  EXPECT_EQ(launcher_.opened, (std::vector<FakeLauncher::Opened>{{std::nullopt, "https://ab"}}));
}

// Each path is tried with and without a known program, and both give the same refusal; the
// launcher must end up with nothing opened.
TEST_F(ShellOpen, RefusesWhatThePatternRefusesAndOpensNothing) {
  for (const std::string path :
       {"https://a", "tel:+33612", "HTTPS://ab", "javascript:alert(1)", "file:///etc/passwd",
        "https:/x", "httpx://ab", "mailto", " https://ab", "ftp://ab", "/usr/bin/xterm"}) {
    EXPECT_EQ(open(nlohmann::json{{"path", path}}), failure(kRefusal)) << path;
    EXPECT_EQ(open(nlohmann::json{{"path", path}, {"with", "firefox"}}), failure(kRefusal)) << path;
  }
  EXPECT_TRUE(launcher_.opened.empty());
}

// Names are matched after lower-casing, including letters outside ASCII. Two spellings both map to
// google-chrome. The address, full of shell characters, is passed as the program's only argument.
TEST_F(ShellOpen, StartsTheNamedProgramWithTheAddressAsItsOnlyArgument) {
  const std::string path = "https://ab --new-window x; y | z $(id) `id` 'q' \"r\"";
  struct Case {
    std::string with;
    std::string program;
  };
  const std::vector<Case> cases = {
      {"firefox", "firefox"},
      {"Firefox", "firefox"},
      {"FIREFOX", "firefox"},
      {"chrome", "google-chrome"},
      {"google chrome", "google-chrome"},
      {"Google Chrome", "google-chrome"},
      {"chromium", "chromium"},
      {"xdg-open", "xdg-open"},
      {"gio", "gio"},
      {"open", "open"},
      {"start", "start"},
      {"safari", "safari"},
      {"wslview", "wslview"},
      {"gnome-open", "gnome-open"},
      {"\xE2\x84\xAA"
       "de-open",
       "kde-open"},  // the Kelvin sign lower-cases to "k"
  };
  for (const Case& c : cases) {
    launcher_.opened.clear();
    EXPECT_EQ(open(nlohmann::json{{"path", path}, {"with", c.with}}), null()) << c.with;
    EXPECT_EQ(launcher_.opened, (std::vector<FakeLauncher::Opened>{{c.program, path}})) << c.with;
  }
}

TEST_F(ShellOpen, RefusesAnUnknownProgramAsAnArgumentFailure) {
  for (const std::string with :
       {"edge", "", "fire fox", "firefox ", " firefox", "firefox; rm -rf ~", "firefox https://evil",
        "google  chrome", "google-chrome", "/usr/bin/firefox",
        "\xC4\xB0"
        "firefox"}) {
    EXPECT_EQ(open(nlohmann::json{{"path", "https://ab"}, {"with", with}}),
              failure("invalid args `with` for command `open`: unknown program " + with))
        << with;
  }
  EXPECT_EQ(
      open(nlohmann::json{{"path", "https://ab"}, {"with", 5}}),
      failure(
          "invalid args `with` for command `open`: invalid type: integer `5`, expected a string"));
  EXPECT_TRUE(launcher_.opened.empty());
}

// path is read before with, so a missing or mistyped path, or a bytes payload, fails on path even
// when with is also wrong.
TEST_F(ShellOpen, ReadsItsArgumentsBeforeItValidates) {
  EXPECT_EQ(
      open(nlohmann::json{{"with", "edge"}}),
      failure("invalid args `path` for command `open`: command open missing required key path"));
  EXPECT_EQ(
      open(nlohmann::json{{"path", 7}}),
      failure(
          "invalid args `path` for command `open`: invalid type: integer `7`, expected a string"));
  EXPECT_EQ(
      open(ipc::Bytes{1, 2}),
      failure(
          "invalid args `path` for command `open`: command open expected a value for key path but "
          "the IPC call used a bytes payload"));
  // An unknown program is reported even for an address the pattern would refuse.
  EXPECT_EQ(open(nlohmann::json{{"path", "tel:+33"}, {"with", "edge"}}),
            failure("invalid args `with` for command `open`: unknown program edge"));
  EXPECT_TRUE(launcher_.opened.empty());
}

// When the launcher fails, the answer is its message unchanged, with or without a named program.
TEST_F(ShellOpen, AnswersTheSystemsMessageWhenNothingCanBeStarted) {
  launcher_.fail_open = "Failed to execute child process \"safari\" (No such file or directory)";
  EXPECT_EQ(open(nlohmann::json{{"path", "https://ab"}, {"with", "safari"}}),
            failure(*launcher_.fail_open));
  EXPECT_EQ(open(nlohmann::json{{"path", "https://ab"}}), failure(*launcher_.fail_open));
}

}  // namespace
}  // namespace orvel::sets::shell
