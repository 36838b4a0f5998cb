#include "common/script_string.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "common/missing_tool.h"
#include "node_run.h"

namespace orvel::tests {
namespace {

// The fuzz check of answers reads "JSON.parse('...')" strings with this reader, so it must read
// them as the engine does: node reads each literal in strict code, and the reader must give the
// same text or, where node refuses, nothing.
TEST(ScriptString, ReadsLiteralsAsTheEngineDoes) {
  if (!node_js::available()) ORVEL_MISSING_TOOL("node");
  const std::vector<std::string> literals = {
      R"('plain')",
      R"('a\'b\"c\\d')",
      R"('\b\f\n\r\t\v\0.')",
      R"('\x41\u00e9\u{1F600}\u{0000041}\u{0}\ud83d\ude00\u{d83d}\u{de00}')",
      "'line\\\ncontinued\\\r\nand\\\rmore\\\u2028or\\\u2029so'",
      "'separators \u2028 and \u2029 as they are'",
      "'\\q\\\u00e9\\ \u00e9\U0001F600'",
      "'a\nb'",
      "'a\rb'",
      R"('\1')",
      R"('\08')",
      R"('\8')",
      R"('\x4')",
      R"('\u12')",
      R"('\u{110000}')",
      R"('\u{}')",
      R"('\u{12')",
      R"('unclosed)",
      R"('ends with a backslash\)",
  };
  constexpr std::string_view kHarness = R"JS('use strict'
const literals = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'))
const read = literals.map((literal) => {
  try { return require('vm').runInThisContext(`'use strict'; ${literal}`) } catch (e) { return null }
})
console.log(JSON.stringify(read))
)JS";
  const auto by_node = nlohmann::json::parse(node_js::run(kHarness, literals));
  ASSERT_EQ(by_node.size(), literals.size());
  for (std::size_t i = 0; i < literals.size(); ++i) {
    const auto read = read_script_string(literals[i], 0);
    if (by_node[i].is_null()) {
      EXPECT_FALSE(read) << literals[i];
      continue;
    }
    ASSERT_TRUE(read) << literals[i];
    EXPECT_EQ(read->text, by_node[i].get<std::string>()) << literals[i];
    EXPECT_EQ(read->end, literals[i].size()) << literals[i];
  }
  // Lone surrogates, which node keeps, are no UTF-8 text; the reader stops at the closing quote.
  EXPECT_FALSE(read_script_string(R"('\ud800')", 0));
  EXPECT_FALSE(read_script_string(R"('\ude00\ud83d')", 0));
  EXPECT_EQ(read_script_string("x('ab')", 2)->end, 6u);
}

}  // namespace
}  // namespace orvel::tests
