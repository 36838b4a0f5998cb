#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

// Fatal stops. A panic writes its report on standard error at once, then unwinds the calling thread
// as a `Panic` exception; whoever catches it decides the exit (start-up turns it into status 101).
namespace orvel::support {

struct PanicSite {
  std::string_view file;
  unsigned line;
  unsigned column;

  static PanicSite here(std::source_location where = std::source_location::current()) {
    return {where.file_name(), static_cast<unsigned>(where.line()),
            static_cast<unsigned>(where.column())};
  }
};

// Thrown after the report is written. Carries nothing: the report already said everything.
class Panic final : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "panic"; }
};

// Where reports go, and the system's number of the calling thread that they show. Start-up
// installs the operating system's (standard error, the system's thread id) before anything can
// panic; until then a report goes to the C library's standard error with thread id 0.
struct PanicOutput {
  std::uint64_t (*thread_id)() = nullptr;
  void (*write)(std::string_view report) = nullptr;  // must not fail: a report is best effort
};
void set_panic_output(PanicOutput output);

// The name that reports give the calling thread ("<unnamed>" until set).
void set_current_thread_name(std::string name);
[[nodiscard]] std::string_view current_thread_name();

// The report: a line feed, "thread '<name>' (<id>) panicked at <file>:<line>:<column>:", a line
// feed, the message and a line feed, written with one write.
[[nodiscard]] std::string format_panic_report(std::string_view thread_name,
                                              unsigned long long thread_id, PanicSite site,
                                              std::string_view message);

// Writes the report of the calling thread; the caller decides how it stops.
void report_panic(std::string_view message, PanicSite site);

// Writes the report of the calling thread and throws Panic.
[[noreturn]] void panic(std::string_view message, PanicSite site = PanicSite::here());

}  // namespace orvel::support
