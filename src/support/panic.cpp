/*
 * Formats and writes panic reports, then throws `Panic` so the calling thread unwinds. Two
 * process-wide function pointers choose how a report is written and where the shown thread id
 * comes from; `set_panic_output` replaces them, and each thread keeps its own name. `panic` calls
 * `report_panic`, which builds the whole text with `format_panic_report` and hands it to the
 * writer in one call.
 */
#include "support/panic.h"

#include <atomic>
#include <cstdio>

namespace orvel::support {
namespace {

// Each thread holds its own copy; an empty name reads as "<unnamed>".
thread_local std::string t_thread_name;

std::uint64_t no_thread_id() {
  return 0;
}

// Flushing right away puts the report on standard error before the thread unwinds.
void write_to_c_stderr(std::string_view report) {
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
}

// Set once at start-up; atomic, so that a thread that panics early reads a whole pointer.
std::atomic<std::uint64_t (*)()> g_thread_id{&no_thread_id};
std::atomic<void (*)(std::string_view)> g_write{&write_to_c_stderr};

}  // namespace

// A null member puts that default back, so neither pointer is ever null when a report loads it.
void set_panic_output(PanicOutput output) {
  g_thread_id.store(output.thread_id ? output.thread_id : &no_thread_id);
  g_write.store(output.write ? output.write : &write_to_c_stderr);
}

void set_current_thread_name(std::string name) {
  t_thread_name = std::move(name);
}

std::string_view current_thread_name() {
  return t_thread_name.empty() ? std::string_view("<unnamed>") : std::string_view(t_thread_name);
}

std::string format_panic_report(std::string_view thread_name, unsigned long long thread_id,
                                PanicSite site, std::string_view message) {
  std::string report;
  // The 96 bytes cover the fixed words and the three decimal numbers, so the appends seldom
  // reallocate.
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

void report_panic(std::string_view message, PanicSite site) {
  // The thread id function runs here, on the panicking thread, so it reports that thread's id.
  const std::string report =
      format_panic_report(current_thread_name(), g_thread_id.load()(), site, message);
  // A report that cannot be written changes nothing about the stop itself.
  g_write.load()(report);
}

void panic(std::string_view message, PanicSite site) {
  report_panic(message, site);
  throw Panic{};
}

}  // namespace orvel::support
