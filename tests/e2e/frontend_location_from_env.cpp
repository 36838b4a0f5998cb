#include <cstdlib>

#include "context/build_context.h"

// The end-to-end test build opens the loopback front end that the test started. Only this test
// program reads the variable; the product's location is compiled in.
std::string_view orvel::context::compiled_frontend_location() {
  const char* url = std::getenv("ORVEL_E2E_FRONTEND_URL");
  return url ? url : "https://app.orvel.fr/dashboard/";
}
