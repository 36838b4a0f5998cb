#include "support/panic.h"

#include "platform/process.h"

namespace orvel::support {
namespace {
thread_local std::string t_thread_name;
}  // namespace

void set_current_thread_name(std::string name) {
  t_thread_name = std::move(name);
}

std::string_view current_thread_name() {
  return t_thread_name.empty() ? std::string_view("<unnamed>") : std::string_view(t_thread_name);
}

std::string format_panic_report(std::string_view thread_name, unsigned long long thread_id,
                                PanicSite site, std::string_view message) {
  std::string report;
  report.reserve(96 + thread_name.size() + site.file.size() + message.size());
  report += "\nthread '";
  report += thread_name;
  report += "' (";
  report += std::to_string(thread_id);
  report += ") panicked at ";
  report += site.file;
  report += ':';
  report += std::to_string(site.line);
  report += ':';
  report += std::to_string(site.column);
  report += ":\n";
  report += message;
  report += '\n';
  return report;
}

void panic(std::string_view message, PanicSite site) {
  const std::string report =
      format_panic_report(current_thread_name(), platform::current_thread_id(), site, message);
  // A report that cannot be written changes nothing about the stop itself.
  (void)platform::write_stderr(report);
  throw Panic{};
}

}  // namespace orvel::support
