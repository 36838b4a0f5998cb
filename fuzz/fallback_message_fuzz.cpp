// The fallback-message reader and the JSON callback form: a fault lies inside the text, a message
// reads back as itself, and a JSON text gives a callback script or a fault
// (tests/common/fallback_message_check.h, which also runs as a unit test). A broken promise panics.

#include "common/fallback_message_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvel::bridge::check_fallback_message_reader(orvel::fuzz::text_of(data, size));
  return 0;
}
