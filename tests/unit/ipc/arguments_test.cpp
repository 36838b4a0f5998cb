/*
 * Checks how Arguments reads a command's payload and how its readers word their failures.
 * failure_of turns a thrown CommandFailure into its message, so each case compares one string. The
 * tests pin the wording of expected-name lists and of each bad argument: a missing key, a payload
 * that is an array or bytes instead of an object, a wrong type, a number outside u32, and a bad
 * element inside a list.
 */
#include "ipc/arguments.h"

#include <gtest/gtest.h>

namespace orvel::ipc {
namespace {

// Returns the message of the CommandFailure the read throws, or "<no failure>" when it returns
// normally, so a read that wrongly succeeds shows up as a mismatched string; an exception of any
// other type passes through and fails the test.
std::string failure_of(const std::function<void()>& read) {
  try {
    read();
  } catch (const CommandFailure& failure) {
    return failure.message();
  }
  return "<no failure>";
}

// One wording of expected names for every reader: the window settings, the dialog records, event
// targets.
TEST(Arguments, ListsExpectedNamesAsTheReaderDoes) {
  using Names = std::vector<std::string_view>;
  // Zero, one, two and three or more names each get their own wording: two are joined by "or",
  // three or more follow "one of".
  EXPECT_EQ(expected_names(Names{}), "there are no variants");
  EXPECT_EQ(expected_names(Names{"Any"}), "`Any`");
  EXPECT_EQ(expected_names(Names{"Ok", "Cancel"}), "`Ok` or `Cancel`");
  EXPECT_EQ(expected_names(Names{"a", "b", "c"}), "one of `a`, `b`, `c`");
  EXPECT_EQ(unknown_variant("Maybe", Names{"Yes", "No"}),
            "unknown variant `Maybe`, expected `Yes` or `No`");
}

TEST(Arguments, ReadsCamelCaseKeysAndReportsTheFirstFailure) {
  const Payload payload = nlohmann::json{{"path", "a.txt"}, {"eventId", 7}, {"flag", nullptr}};
  const Arguments args("read_file", payload);
  EXPECT_EQ(args.required<std::string>("path"), "a.txt");
  EXPECT_EQ(args.required<std::uint32_t>("eventId"), 7u);
  EXPECT_FALSE(args.optional<bool>("flag").has_value());  // null is absence
  EXPECT_FALSE(args.optional<bool>("missing").has_value());

  struct Case {
    Payload payload;
    std::function<void(const Arguments&)> read;
    const char* failure;
  };
  // The prefix always names the key and the command. An array payload reads as missing keys, while
  // a bytes payload fails even an optional read. For u32, both -1 and 4294967296 (one past the
  // largest u32) are refused as values, not types. In a list, the reported type is that of the
  // element that fails, "x".
  const std::vector<Case> cases = {
      {nlohmann::json::object(), [](const Arguments& a) { (void)a.required<std::string>("path"); },
       "invalid args `path` for command `read_file`: command read_file missing required key path"},
      {nlohmann::json::array({"a.txt"}),
       [](const Arguments& a) { (void)a.required<std::string>("path"); },
       "invalid args `path` for command `read_file`: command read_file missing required key path"},
      {Bytes{1, 2}, [](const Arguments& a) { (void)a.optional<std::string>("path"); },
       "invalid args `path` for command `read_file`: command read_file expected a value for key "
       "path but the "
       "IPC call used a bytes payload"},
      {nlohmann::json{{"path", 5}},
       [](const Arguments& a) { (void)a.required<std::string>("path"); },
       "invalid args `path` for command `read_file`: invalid type: integer `5`, expected a string"},
      {nlohmann::json{{"rid", -1}},
       [](const Arguments& a) { (void)a.required<std::uint32_t>("rid"); },
       "invalid args `rid` for command `read_file`: invalid value: integer `-1`, expected u32"},
      {nlohmann::json{{"rid", 4294967296ull}},
       [](const Arguments& a) { (void)a.required<std::uint32_t>("rid"); },
       "invalid args `rid` for command `read_file`: invalid value: integer `4294967296`, expected "
       "u32"},
      {nlohmann::json{{"flag", "yes"}}, [](const Arguments& a) { (void)a.optional<bool>("flag"); },
       "invalid args `flag` for command `read_file`: invalid type: string \"yes\", expected a "
       "boolean"},
      {nlohmann::json{{"list", {1, "x"}}},
       [](const Arguments& a) { (void)a.required<std::vector<std::uint32_t>>("list"); },
       "invalid args `list` for command `read_file`: invalid type: string \"x\", expected u32"},
  };
  for (const auto& c : cases) {
    // A fresh Arguments per case, so no read depends on an earlier case.
    const Arguments a("read_file", c.payload);
    EXPECT_EQ(failure_of([&] { c.read(a); }), c.failure);
  }
}

}  // namespace
}  // namespace orvel::ipc
