// The strict JSON reader: what it accepts, nlohmann-json's own parser reads as the same value,
// and the value written out reads back as itself. A failure names a position inside the text.

#include <algorithm>
#include <variant>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "support/strict_json.h"

namespace {

using orvel::fuzz::check;
using orvel::support::JsonError;
using orvel::support::read_json;

void check_error_position(std::string_view text, const JsonError& error) {
  check(!error.description.empty(), "a failure has a description");
  // The line counts the line feeds before the position; the column stays inside that line.
  const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  check(error.line >= 1 && error.line <= breaks + 1, "the line lies in the text", error.message());
  check(error.column <= text.size(), "the column lies in the text", error.message());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orvel::fuzz::text_of(data, size);
  const auto result = read_json(text);
  const auto refusing = read_json(text, orvel::support::refuse_duplicate_keys());
  if (const auto* error = std::get_if<JsonError>(&result)) {
    check_error_position(text, *error);
    check(std::holds_alternative<JsonError>(refusing), "refusing duplicates accepts no more");
    return 0;
  }
  const nlohmann::json& value = std::get<nlohmann::json>(result);
  if (const auto* refused = std::get_if<JsonError>(&refusing)) {
    check(refused->description.starts_with("duplicate field `"), "only a duplicate is refused",
          refused->message());
  } else {
    check(std::get<nlohmann::json>(refusing) == value, "refusing duplicates reads the same value");
  }

  // A reference reading: nlohmann-json accepts at least as much and reads the same value.
  const nlohmann::json reference = nlohmann::json::parse(text, nullptr, false);
  check(!reference.is_discarded(), "nlohmann-json reads what the strict reader reads");
  check(reference == value, "both readers read the same value", value.dump());

  // Written out and read again, the value is itself.
  const std::string written = value.dump();
  const auto again = read_json(written);
  check(std::holds_alternative<nlohmann::json>(again), "the written value reads back", written);
  check(std::get<nlohmann::json>(again) == value, "the round trip keeps the value", written);
  return 0;
}
