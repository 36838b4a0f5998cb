/*
 * Tests read_fallback_message, which turns a message text into either a FallbackMessage or a
 * support::JsonError, and command_request_of, which builds an ipc::CommandRequest from an accepted
 * message and the URL of the posting document. The helpers build a complete object-form message
 * and pull out either the error text of a refused input or the value of an accepted one. Each
 * helper records a test failure when the outcome is the other one. The cases check refusals by
 * exact text and line/column position, then the object and array forms, optional options, the
 * nesting limit and both ends of the identifier range.
 */
#include "bridge/fallback_message.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orvel::bridge {
namespace {

using nlohmann::json;

// A message with every required member, the payload given and "options" when given.
std::string message(std::string_view inner_options = "", std::string_view payload = "{}") {
  // The prefix is 61 characters long, so the payload starts at column 62. With payload "[1,]" the
  // stray comma sits at column 64 and the closing bracket at 65, which is where the reader reports
  // the trailing comma.
  std::string text = R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":)";
  text += payload;
  // An empty argument leaves out the "options" member entirely. Tests that need an explicit null
  // pass "null".
  if (!inner_options.empty()) {
    text += R"(,"options":)";
    text += inner_options;
  }
  // The key comes last, after options, so the columns of option faults count from the end of the
  // payload. Its value "key" is what the conversion test expects as the invoke key.
  text += R"(,"__WEVRA_INVOKE_KEY__":"key"})";
  return text;
}

// This returns an empty string when the text was accepted, after adding a nonfatal failure, so the
// caller's EXPECT_EQ against a real message also fails.
std::string fault_of(std::string_view text) {
  const auto read = read_fallback_message(text);
  if (const auto* error = std::get_if<support::JsonError>(&read)) return error->message();
  ADD_FAILURE() << "accepted: " << text;
  return {};
}

// On refusal, this reports the error text and returns a default FallbackMessage, so the checks
// that follow still run.
FallbackMessage accepted(std::string_view text) {
  auto read = read_fallback_message(text);
  if (auto* message = std::get_if<FallbackMessage>(&read)) return std::move(*message);
  ADD_FAILURE() << text << ": " << std::get<support::JsonError>(read).message();
  return {};
}

// This gives depth opening brackets followed by depth closing brackets, so nested(2) is "[[]]" and
// reaches two levels below its container.
std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Pairs an input text with the exact error text expected for it, position included.
struct Fault {
  std::string text;
  std::string message;
};

TEST(FallbackMessage, RefusesEachFaultWithItsTextWhereTheReaderStopped) {
  const Fault faults[] = {
      // syntax: the JSON reader's texts
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {message("", "[1,]"), "trailing comma at line 1 column 65"},
      {message() + " \n x", "trailing characters at line 2 column 2"},
      // nesting: the message itself is the first of 127 levels
      {message("", nested(127)), "recursion limit exceeded at line 1 column 188"},
      // the shape of the message, reported once it has been read
      {"42", "invalid type: integer `42`, expected struct Message at line 1 column 2"},
      {R"("cmd")", "invalid type: string \"cmd\", expected struct Message at line 1 column 5"},
      {"null", "invalid type: null, expected struct Message at line 1 column 4"},
      {R"({"cmd":"c","callback":1,"error":2,"__WEVRA_INVOKE_KEY__":"k"})",
       "missing field `payload` at line 1 column 61"},
      {R"({"callback":1,"error":2,"payload":0,"__WEVRA_INVOKE_KEY__":"k"})",
       "missing field `cmd` at line 1 column 63"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":0})",
       "missing field `__WEVRA_INVOKE_KEY__` at line 1 column 46"},
      {"[]", "invalid length 0, expected struct Message with 6 elements at line 1 column 2"},
      {R"(["c",1,2,{},null])",
       "invalid length 5, expected struct Message with 6 elements at line 1 column 17"},
      {R"(["c",1,2,{},null,"k",0])",
       "invalid length 7, expected struct Message with 6 elements at line 1 column 23"},
      // a repeated member, at its key
      {R"({"cmd":"a","cmd":"b"})", "duplicate field `cmd` at line 1 column 16"},
      {message(R"({"headers":{},"headers":{}})"), "duplicate field `headers` at line 1 column 97"},
      // members of the wrong type or range, after the value
      {R"({"cmd":1})", "invalid type: integer `1`, expected a string at line 1 column 8"},
      {R"({"cmd":"c","callback":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 24"},
      {R"({"cmd":"c","callback":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 32"},
      {R"({"cmd":"c","callback":1.5})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 25"},
      {R"({"cmd":"c","callback":0,"error":"7"})",
       "invalid type: string \"7\", expected u32 at line 1 column 35"},
      {R"(["c",1,2,{},null,true])",
       "invalid type: boolean `true`, expected a string at line 1 column 21"},
      {R"({"__WEVRA_INVOKE_KEY__":{}})",
       "invalid type: map, expected a string at line 1 column 26"},
      {message("[]"),
       "invalid type: sequence, expected struct RequestOptions or null at line 1 column 76"},
      {message(R"({"customProtocolIpcBlocked":"yes"})"),
       "invalid type: string \"yes\", expected a boolean at line 1 column 107"},
      {message(R"({"headers":[]})"),
       "invalid type: sequence, expected a map of header names to strings at line 1 column 87"},
      // headers: string values, valid names and values
      {message(R"({"headers":{"a":1}})"),
       "invalid type: integer `1`, expected a string at line 1 column 91"},
      {message(R"({"headers":{"a b":"v"}})"), "invalid header `a b` `v` at line 1 column 95"},
      {message(R"({"headers":{"":"v"}})"), "invalid header `` `v` at line 1 column 92"},
      {message(R"({"headers":{"a":"x\ny"}})"), "invalid header `a` `x\ny` at line 1 column 96"},
      // positions count lines
      {"{\"cmd\":\"c\",\n\"callback\":\n\"1\"}",
       "invalid type: string \"1\", expected u32 at line 3 column 3"},
  };
  // Each failing case prints its input text, since several inputs share a message.
  for (const Fault& fault : faults) EXPECT_EQ(fault_of(fault.text), fault.message) << fault.text;
}

TEST(FallbackMessage, ReadsTheObjectForm) {
  // Members come in any order, and unknown members at both levels are ignored. The error
  // identifier is u32 max. The payload repeats key "a" and the headers repeat "x-b".
  const FallbackMessage read = accepted(
      R"({"payload":{"a":[1,"\u00e9"],"a":null},"cmd":"plugin:fs|write","error":4294967295,)"
      R"("callback":0,"unknown":{"x":[true]},"__WEVRA_INVOKE_KEY__":"k\"ey",)"
      R"("options":{"headers":{"Path":"C:\\x","x-b":" v\t","x-b":"last"},)"
      R"("customProtocolIpcBlocked":true,"other":7}})");
  EXPECT_EQ(read.command, "plugin:fs|write");
  EXPECT_EQ(read.callback, 0u);
  EXPECT_EQ(read.error, 4294967295u);
  // Repeated keys below the message and its options: the last one counts.
  EXPECT_EQ(read.payload, json::parse(R"({"a":null})"));
  EXPECT_EQ(read.invoke_key, "k\"ey");
  EXPECT_TRUE(read.options.custom_protocol_ipc_blocked);
  // The header entries are expected as exactly two pairs in this order: repeated "x-b" yields one
  // entry with the later value, and the case of "Path" is kept.
  const std::vector<std::pair<std::string, std::string>> headers = {{"Path", "C:\\x"},
                                                                    {"x-b", "last"}};
  EXPECT_EQ(read.options.headers.entries(), headers);
}

TEST(FallbackMessage, OptionsMayBeAbsentOrNullAndArePartial) {
  // Absent options, null options, an empty object and empty headers all give the same defaults:
  // not blocked, no headers.
  for (const std::string& text :
       {message(), message("null"), message("{}"), message(R"({"headers":{}})")}) {
    const FallbackMessage read = accepted(text);
    EXPECT_FALSE(read.options.custom_protocol_ipc_blocked) << text;
    EXPECT_TRUE(read.options.headers.entries().empty()) << text;
  }
  EXPECT_TRUE(accepted(message(R"({"customProtocolIpcBlocked":true})"))
                  .options.custom_protocol_ipc_blocked);
}

TEST(FallbackMessage, ReadsTheArrayFormInTableOrder) {
  // The array form is positional: command, callback, error, payload, options, invoke key. Six
  // elements exactly.
  const FallbackMessage read =
      accepted(R"(["plugin:app|name",7,8,[1,2],{"headers":{"h":"v"}},"key"])");
  EXPECT_EQ(read.command, "plugin:app|name");
  EXPECT_EQ(read.callback, 7u);
  EXPECT_EQ(read.error, 8u);
  EXPECT_EQ(read.payload, json::parse("[1,2]"));
  EXPECT_EQ(read.options.headers.entries().size(), 1u);
  EXPECT_EQ(read.invoke_key, "key");
  // In the array form a null payload is accepted and stays null, and an empty key is taken.
  EXPECT_EQ(accepted(R"(["c",0,0,null,null,""])").payload, nullptr);
}

TEST(FallbackMessage, AcceptsTheDeepestPayloadAndEveryIdentifier) {
  // The message object plus 126 brackets makes 127 levels, the deepest accepted. nested(127) in
  // the first test is refused at its 127th bracket, column 61 + 127 = 188.
  EXPECT_EQ(accepted(message("", nested(126))).payload.size(), 1u);
  for (const char* id : {"0", "4294967295"}) {
    const std::string text = std::string(R"({"cmd":"c","callback":)") + id + R"(,"error":)" + id +
                             R"(,"payload":0,"__WEVRA_INVOKE_KEY__":"k"})";
    const FallbackMessage read = accepted(text);
    EXPECT_EQ(read.callback, std::stoul(id));
    EXPECT_EQ(read.error, std::stoul(id));
  }
}

TEST(FallbackMessage, BecomesACallOfThePostingDocument) {
  auto document = support::Url::parse("https://app.example/dashboard/?a#b");
  ASSERT_TRUE(document.ok());
  // The request's origin is the document URL as given, with path, query and fragment. The header
  // is then looked up as "x-one" although it was sent as "X-One".
  const ipc::CommandRequest request = command_request_of(
      accepted(message(R"({"headers":{"X-One":"1"}})", R"({"path":"x"})")), document.value());
  EXPECT_EQ(request.command, "plugin:app|version");
  EXPECT_EQ(request.callback, 1u);
  EXPECT_EQ(request.error, 2u);
  EXPECT_EQ(request.origin->href(), "https://app.example/dashboard/?a#b");
  EXPECT_EQ(std::get<json>(request.body), json::parse(R"({"path":"x"})"));
  // This is asserted before the dereference on the next line.
  ASSERT_NE(request.headers.first("x-one"), nullptr);
  EXPECT_EQ(*request.headers.first("x-one"), "1");
  EXPECT_EQ(request.headers.entries().size(), 1u);
  EXPECT_EQ(request.invoke_key, "key");
}

}  // namespace
}  // namespace orvel::bridge
