// Every road that writes a JSON value into a script, run for real: the page must receive the value
// that JSON.parse makes of the text (the bridge's own answers are read that way), whatever it
// holds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bridge/answer_scripts.h"
#include "channels/channel_scripts.h"
#include "common/missing_tool.h"
#include "event_bus/scripts.h"
#include "node_run.h"

namespace orvel::bridge {
namespace {

// Runs each script with stand-ins for the page's callback runner and listeners function, and
// compares what they received with JSON.parse of the text: same types, same prototypes, the same
// own members in the same order, the same strings (lone surrogates included).
constexpr std::string_view kHarness = R"JS('use strict'
const vm = require('vm')
const fs = require('fs')
const cases = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'))
globalThis.window = globalThis
let received = []
window.__WEVRA_INTERNALS__ = { runCallback: (id, value) => { received.push(value) } }
window.__internal_unstable_listeners_function_id__ = (event, ids) => { received.push(event.payload) }

const differ = (a, b, at) => {
  if (typeof a !== typeof b) return `${at}: ${typeof a} against ${typeof b}`
  if (typeof a !== 'object' || a === null || b === null) {
    return Object.is(a, b) ? null : `${at}: ${JSON.stringify(a)} against ${JSON.stringify(b)}`
  }
  if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return `${at}: another prototype`
  const keys = Reflect.ownKeys(a), expected = Reflect.ownKeys(b)
  if (JSON.stringify(keys) !== JSON.stringify(expected)) {
    return `${at}: members ${JSON.stringify(keys)} against ${JSON.stringify(expected)}`
  }
  for (const key of keys) {
    const found = differ(Object.getOwnPropertyDescriptor(a, key).value,
                         Object.getOwnPropertyDescriptor(b, key).value, `${at}.${key}`)
    if (found) return found
  }
  return null
}

const failures = []
for (const c of cases) {
  received = []
  try {
    vm.runInThisContext(c.script)
  } catch (error) {
    failures.push(`${c.road} ${c.name}: ${error}`)
    continue
  }
  const got = c.indexed ? received[0] && received[0].message : received[0]
  const problem = received.length !== 1 ? `${received.length} values` : differ(got, JSON.parse(c.json), '')
  if (problem) failures.push(`${c.road} ${c.name}: ${problem}`)
}
if (window.polluted !== undefined) failures.push('text inside a string ran')
console.log(failures.length === 0 ? 'OK' : failures.join('\n'))
)JS";

struct Payload {
  std::string name;
  std::string json;
};

std::vector<Payload> payloads() {
  const std::string pad(10300, 'x');
  return {
      {"proto member", R"({"__proto__":{"polluted":true}})"},
      {"nested proto members",
       R"({"a":[{"__proto__":{"__proto__":1}}],"b":{"c":{"__proto__":null}},"d":{"__proto__":[]}})"},
      {"proto spelled with escapes", R"({"\u005f_proto__":"escaped","__pro\u0074o__":2})"},
      {"proto twice", R"({"__proto__":1,"x":{},"__proto__":2})"},
      {"proto as values", R"(["__proto__",{"k":"__proto__"},"\"__proto__\":1"])"},
      {"script end tag", R"({"s":"</script><script>window.polluted = 1</script>"})"},
      {"line and paragraph separators", "{\"s\":\"a\u2028b\u2029c\",\"\u2028\":\"\\u2028\"}"},
      {"lone surrogates", R"({"high":"\ud800","low":"\udc00x","pair":"\ud83d\ude00"})"},
      {"a string", R"("__proto__")"},
      {"null", "null"},
      {"large proto member", R"({"__proto__":{"deep":true},"pad":")" + pad + R"("})"},
  };
}

TEST(ScriptValues, EveryRoadDeliversTheValueJsonParseGives) {
  if (!node_js::available()) ORVEL_MISSING_TOOL("node");
  nlohmann::json cases = nlohmann::json::array();
  const auto add = [&](const char* road, const Payload& p, std::string script,
                       bool indexed = false) {
    cases.push_back({{"road", road},
                     {"name", p.name},
                     {"json", p.json},
                     {"script", std::move(script)},
                     {"indexed", indexed}});
  };
  const std::vector<event_bus::EventId> ids = {1};
  for (const Payload& p : payloads()) {
    add("event delivery", p, event_bus::delivery_script("e", p.json, ids));
    // Small answers to fallback messages go in as literals, large objects through JSON.parse.
    // (The reader before it refuses lone surrogates; the form itself writes them as they are.)
    add("answer", p, json_callback_form(7, p.json));
    add("page channel", p,
        channels::callback_script(7, channels::inline_argument(channels::JsonText{p.json}, 3)),
        true);
    add("callback channel", p,
        channels::callback_script(
            7, channels::inline_argument(channels::JsonText{p.json}, std::nullopt)));
  }
  EXPECT_EQ(node_js::run(kHarness, cases), "OK\n");
}

// Answers with every kind of white space between their tokens, as literals and as JSON.parse
// strings (in an array over the size that takes that form): a line break there once ended the
// string, and the call never settled.
TEST(ScriptValues, AnswersKeepTheirValueWhateverTheWhiteSpace) {
  if (!node_js::available()) ORVEL_MISSING_TOOL("node");
  const nlohmann::json value =
      nlohmann::json::parse(R"({"a":[1,-2.5e3,true,null,{}],"it's":{"q":"'\"\\\n)"
                            "\u2028\u2029"
                            R"("},"e":[]})");
  const std::string pad(kJsonParseThreshold, 'x');
  nlohmann::json cases = nlohmann::json::array();
  for (const std::string_view white : {" ", "\t", "\n", "\r", "\r\n", "\n\r \t"}) {
    // An indented dump breaks lines only between tokens.
    std::string spaced;
    for (const char c : value.dump(1, '\t')) {
      if (c == '\n') {
        spaced += white;
      } else {
        spaced += c;
      }
    }
    for (const std::string& json : {spaced, "[" + spaced + std::string(white) + ",\"" + pad + "\"" +
                                                std::string(white) + "]"}) {
      const auto script = json_callback_script(7, json);
      ASSERT_TRUE(std::holds_alternative<std::string>(script)) << json;
      cases.push_back({{"road", "answer"},
                       {"name", nlohmann::json(std::string(white)).dump() + " " +
                                    std::to_string(json.size()) + " bytes"},
                       {"json", json},
                       {"script", std::get<std::string>(script)},
                       {"indexed", false}});
    }
  }
  EXPECT_EQ(node_js::run(kHarness, cases), "OK\n");
}

}  // namespace
}  // namespace orvel::bridge
