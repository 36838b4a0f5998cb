#include "support/thread_check.h"

#include <cstdlib>
#include <string>

#include "support/panic.h"

namespace orvel::support {

void thread_contract_broken(std::string_view contract, const std::source_location& where) noexcept {
  std::string message(contract);
  message += ": `";
  message += where.function_name();
  message += "` was called on another thread";
  report_panic(message, {where.file_name(), static_cast<unsigned>(where.line()),
                               static_cast<unsigned>(where.column())});
  std::abort();
}

}  // namespace orvel::support
