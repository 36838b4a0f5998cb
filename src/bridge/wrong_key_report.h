#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/mutex.h"
#include "support/url.h"

// What standard error says of calls whose invoke key is wrong. Any frame of any origin can send
// such calls by the thousand, with keys of any size: the report must stay short, and it never holds
// the process's key (it is never given one).
namespace orvel::bridge {

// One call whose invoke key did not match.
struct WrongKeyRequest {
  std::string_view received;  // the key it carried
  std::string_view command;
  std::string_view origin;  // the requesting origin (requesting_origin)
};

// The origin of the URL a call names as its own: "scheme://host[:port]", or "scheme:" for a URL
// without a host; never its path, query or fragment, which a document's address may hold.
[[nodiscard]] std::string requesting_origin(const support::Url& url);

// The line for one call: "__WEVRA_INVOKE_KEY__ expected <hidden> but received <key> for <command>
// from <origin>", each of the three shown escaped (see shown_text) and cut: the key after
// kShownKeyBytes, the others after kShownTextBytes.
inline constexpr std::size_t kShownKeyBytes = 16;
inline constexpr std::size_t kShownTextBytes = 100;
[[nodiscard]] std::string wrong_key_line(const WrongKeyRequest& request);

// `text` as a report shows it: visible ASCII as it is, except the backslash and the double quote;
// every other byte (a space, a control, UTF-8) as "\xNN"; nothing at all as "". Cut after `limit`
// bytes, with "..." and the whole length in bytes after the cut: "abc... (8192 bytes)".
[[nodiscard]] std::string shown_text(std::string_view text, std::size_t limit);

// Reports wrong keys in bursts. The first call of a burst gets its line at once, then a window
// opens: calls within it are only counted, and when it ends the count gets one line ("... but
// received 1999 more wrong keys within 1 s, the last for <command> from <origin>"). A window whose
// count was not zero makes the next one twice as long (1 s at first, 64 s at most), so a page that
// never stops gets two lines a minute; a quiet spell as long as the window starts again at 1 s.
// The count of a window that has ended is written by the next call, or by flush_due, which the
// report asks for once per window (`wake`), or by flush on the way out. Any thread.
class WrongKeyReport {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  using Write = std::function<void(std::string_view line)>;
  // Asks for flush_due() at `when` or soon after: the end of the open window, asked once per
  // window, each later than the one before.
  using Wake = std::function<void(Clock::time_point when)>;

  static constexpr std::chrono::seconds kFirstWindow{1};
  static constexpr std::chrono::seconds kLongestWindow{64};

  WrongKeyReport(Now now, Write write, Wake wake);
  WrongKeyReport(const WrongKeyReport&) = delete;
  WrongKeyReport& operator=(const WrongKeyReport&) = delete;

  void report(const WrongKeyRequest& request);
  // Writes the count of a window that has ended.
  void flush_due();
  // Writes the count of the open window now (the process is ending). Gives up after a tenth of a
  // second if a line is being written elsewhere.
  void flush() noexcept;

 private:
  void end_window_if_due(Clock::time_point now) ORVEL_REQUIRES(mutex_);
  void write_count() ORVEL_REQUIRES(mutex_);

  Now now_;
  Write write_;
  Wake wake_;
  support::Mutex mutex_;
  bool open_ ORVEL_GUARDED_BY(mutex_) = false;
  Clock::time_point window_end_ ORVEL_GUARDED_BY(mutex_);
  Clock::time_point last_end_ ORVEL_GUARDED_BY(mutex_);
  Clock::duration window_ ORVEL_GUARDED_BY(mutex_) = kFirstWindow;
  std::uint64_t counted_ ORVEL_GUARDED_BY(mutex_) = 0;
  std::string last_ ORVEL_GUARDED_BY(mutex_);  // "<command> from <origin>" of the last one counted
};

// The process's report: standard error, the steady clock, and one thread that sleeps until a
// count is due (started by the first count).
[[nodiscard]] WrongKeyReport& process_wrong_key_report();

}  // namespace orvel::bridge
