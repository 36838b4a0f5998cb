// What standard error says of calls with a wrong invoke key (bridge/wrong_key_report). Any frame
// may send such calls by the thousand, with any bytes. The input is a run of steps apart by the
// byte 0x1E; a step's first byte chooses what happens (its low two bits: a call, flush_due, flush)
// and how far the clock moves first (the rest), and a call's key, command and origin follow, apart
// by 0x1F.
// - A line is one printable line: visible ASCII and spaces, one line feed at its end, and at most
//   the length its three cut texts allow.
// - A shown text, its "\xNN" escapes undone, is the text's first bytes as far as the cut.
// - Every call is told exactly once: by a line of its own or in one count, once the report is
//   flushed on the way out; a count's window is 1 s doubled at most up to 64 s; no wake-up asked
//   for is earlier than the one before (the same one again after a flush, which ends no window).

#include <string>
#include <vector>

#include "bridge/wrong_key_report.h"
#include "fuzz_support.h"

namespace {

using orvel::bridge::kShownKeyBytes;
using orvel::bridge::kShownTextBytes;
using orvel::bridge::shown_text;
using orvel::bridge::WrongKeyReport;
using orvel::bridge::WrongKeyRequest;
using orvel::fuzz::check;
using Clock = WrongKeyReport::Clock;

constexpr std::string_view kLineStart = "__WEVRA_INVOKE_KEY__ expected <hidden> but received ";

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// The longest a shown text may be: four bytes per byte shown, then "... (N bytes)".
constexpr std::size_t longest_shown(std::size_t limit) {
  return 4 * limit + std::string_view("... ( bytes)").size() + 20;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void check_shown(std::string_view text, std::size_t limit) {
  const std::string shown = shown_text(text, limit);
  if (text.empty()) {
    check(shown == "\"\"", "an empty text shows as \"\"", shown);
    return;
  }
  std::string undone;
  std::size_t at = 0;
  const std::size_t cut = std::min(text.size(), limit);
  while (at < shown.size() && undone.size() < cut) {
    if (shown[at] == '\\') {
      check(at + 3 < shown.size() && shown[at + 1] == 'x', "an escape is \\xNN", shown);
      const int high = hex_value(shown[at + 2]);
      const int low = hex_value(shown[at + 3]);
      check(high >= 0 && low >= 0, "an escape is \\xNN", shown);
      undone += static_cast<char>(high * 16 + low);
      at += 4;
    } else {
      check(shown[at] != '"' && shown[at] != ' ', "a quote and a space are escaped", shown);
      undone += shown[at++];
    }
  }
  check(undone == text.substr(0, cut), "a shown text undoes to the text's first bytes", shown);
  const std::string tail =
      text.size() > limit ? "... (" + std::to_string(text.size()) + " bytes)" : std::string();
  check(shown.substr(at) == tail, "a cut text ends with its length in bytes", shown);
}

void check_line(std::string_view line) {
  check(line.ends_with('\n'), "a line ends with a line feed", line);
  for (const char c : line.substr(0, line.size() - 1)) {
    check(c >= 0x20 && c < 0x7f, "a line is printable and one line", line);
  }
  constexpr std::size_t kLongest = kLineStart.size() + longest_shown(kShownKeyBytes) +
                                   std::string_view(" for  from \n").size() +
                                   2 * longest_shown(kShownTextBytes) + 80;
  check(line.size() <= kLongest, "a line is bounded", line);
  check(line.starts_with(kLineStart), "a line starts as the report's lines do", line);
}

// A count line: "<N> more wrong key[s] within <S> s, the last for ..."; nullopt for a call's line.
std::optional<std::pair<std::uint64_t, std::uint64_t>> count_of(std::string_view line) {
  line.remove_prefix(kLineStart.size());
  const std::size_t space = line.find(' ');
  const std::string_view after = line.substr(space);
  if (!after.starts_with(" more wrong key")) return std::nullopt;
  const std::uint64_t count = std::stoull(std::string(line.substr(0, space)));
  const std::size_t within = after.find(" within ");
  check(within != std::string_view::npos, "a count names its window", line);
  const std::uint64_t seconds = std::stoull(std::string(after.substr(within + 8)));
  return std::pair{count, seconds};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Clock::time_point now{};
  std::vector<std::string> lines;
  std::optional<Clock::time_point> last_wake;
  WrongKeyReport report([&] { return now; },
                        [&](std::string_view line) { lines.emplace_back(line); },
                        [&](Clock::time_point when) {
                          check(!last_wake || when >= *last_wake,
                                "no wake-up asked for is earlier than the one before");
                          last_wake = when;
                        });
  std::uint64_t calls = 0;
  for (const std::string_view step : split(orvel::fuzz::text_of(data, size), '\x1e')) {
    if (step.empty()) continue;
    const auto choice = static_cast<unsigned char>(step[0]);
    now += std::chrono::milliseconds(250) * (choice >> 2);
    const auto fields = split(step.substr(1), '\x1f');
    const std::string_view key = fields[0];
    const std::string_view command = fields.size() > 1 ? fields[1] : std::string_view();
    const std::string_view origin = fields.size() > 2 ? fields[2] : std::string_view();
    switch (choice & 3) {
      case 0:
      case 1:
        check_shown(key, kShownKeyBytes);
        check_shown(command, kShownTextBytes);
        report.report(WrongKeyRequest{key, command, origin});
        ++calls;
        break;
      case 2:
        report.flush_due();
        break;
      default:
        report.flush();
        break;
    }
  }
  report.flush();

  std::uint64_t told = 0;
  for (const std::string& line : lines) {
    check_line(line);
    if (const auto count = count_of(line)) {
      const auto [counted, seconds] = *count;
      check(counted > 0, "a count counts something", line);
      check(seconds == 1 || seconds == 2 || seconds == 4 || seconds == 8 || seconds == 16 ||
                seconds == 32 || seconds == 64,
            "a window is 1 s doubled, 64 s at most", line);
      told += counted;
    } else {
      ++told;
    }
  }
  check(told == calls, "every call is told exactly once",
        std::to_string(told) + " told of " + std::to_string(calls));
  return 0;
}
