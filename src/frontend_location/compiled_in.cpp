#include "context/build_context.h"

// ORVEL_FRONTEND_URL comes from the CMake cache setting of the same name.
std::string_view orvel::context::compiled_frontend_location() {
  return ORVEL_FRONTEND_URL;
}
