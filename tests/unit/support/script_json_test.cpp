#include "support/script_json.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace orvel::support {
namespace {

TEST(ScriptJson, OnlyMemberNamesThatReadAsProtoBecomeComputedNames) {
  const std::pair<std::string, std::string> cases[] = {
      // No such name: the text as it stands, spacing and escapes included.
      {R"({"a":1,"b":[true,null,"x"]})", R"({"a":1,"b":[true,null,"x"]})"},
      {R"( { "a" : "\u0041\"" } )", R"( { "a" : "\u0041\"" } )"},
      {R"("__proto__")", R"("__proto__")"},
      {R"(["__proto__",{"k":"__proto__"}])", R"(["__proto__",{"k":"__proto__"}])"},
      {R"({"a":"\"__proto__\":1"})", R"({"a":"\"__proto__\":1"})"},
      {R"({"__proto___":1,"_proto__":2,"\\__proto__":3})",
       R"({"__proto___":1,"_proto__":2,"\\__proto__":3})"},
      {R"({"__\u0070roto_":1})", R"({"__\u0070roto_":1})"},
      // The name, at any depth, however its string is spelled.
      {R"({"__proto__":{"x":1}})", R"({["__proto__"]:{"x":1}})"},
      {R"({ "__proto__" : 1 })", R"({ ["__proto__"] : 1 })"},
      {"{\"__proto__\"\n:1}", "{[\"__proto__\"]\n:1}"},
      {R"([{"a":{"__proto__":{"__proto__":null}}}])",
       R"([{"a":{["__proto__"]:{["__proto__"]:null}}}])"},
      {R"({"\u005f_proto__":1,"__pro\u0074o__":2,"\u005F\u005Fproto\u005f\u005f":3})",
       R"({["\u005f_proto__"]:1,["__pro\u0074o__"]:2,["\u005F\u005Fproto\u005f\u005f"]:3})"},
      {R"({"__proto__":1,"__proto__":2})", R"({["__proto__"]:1,["__proto__"]:2})"},
      // Not JSON: nothing is lost, and nothing is read past the end.
      {R"({"__proto__)", R"({"__proto__)"},
      {R"({"__proto__":)", R"({["__proto__"]:)"},
      {R"({"\u005)", R"({"\u005)"},
      {"", ""},
  };
  for (const auto& [json, expected] : cases) {
    EXPECT_EQ(json_expression(json), expected) << json;
    // Written once, a text reads the same when written again.
    EXPECT_EQ(json_expression(expected), expected) << json;
  }
  std::string script = "f(";
  append_json_expression(script, R"({"__proto__":0})");
  EXPECT_EQ(script, R"(f({["__proto__"]:0})");
}

}  // namespace
}  // namespace orvel::support
