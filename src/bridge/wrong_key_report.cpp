#include "bridge/wrong_key_report.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/process.h"

namespace orvel::bridge {
namespace {

using Clock = WrongKeyReport::Clock;

constexpr std::string_view kLineStart = "__WEVRA_INVOKE_KEY__ expected <hidden> but received ";

std::string where(const WrongKeyRequest& request) {
  return "for " + shown_text(request.command, kShownTextBytes) + " from " +
         shown_text(request.origin, kShownTextBytes);
}

// Calls `due` when a count is due: one thread, started by the first wake-up asked for, asleep
// until the time asked. Each time asked is a window's end, later than any asked before, and a
// window only opens once the one before it has ended: so the latest time asked is the one to keep
// (keeping the earliest would drop the next window's wake-up when it is asked before the earlier
// one has fired). Without a thread (it could not start) counts wait for the next call or the way
// out.
class Waker {
 public:
  explicit Waker(std::function<void()> due) : due_(std::move(due)) {}
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  ~Waker() {
    std::unique_ptr<platform::Thread> thread;
    {
      const support::MutexLock lock(mutex_);
      stopping_ = true;
      thread = std::move(thread_);
    }
    changed_.notify_all();
    if (thread) (void)thread->join();
  }

  void wake_at(Clock::time_point when) {
    const support::MutexLock lock(mutex_);
    if (!when_ || when > *when_) when_ = when;
    if (!thread_ && !stopping_) {
      constexpr std::size_t kStack = 256 * 1024;
      if (auto started = platform::start_thread(kStack, [this] { run(); })) {
        thread_ = std::move(started).value();
      }
    }
    changed_.notify_one();
  }

 private:
  void run() {
    platform::set_current_thread_system_name("wrong keys");
    while (wait_until_due()) due_();
  }

  // False once the waker is going.
  bool wait_until_due() {
    support::MutexLock lock(mutex_);
    while (!stopping_) {
      if (!when_) {
        changed_.wait(lock);
      } else if (Clock::now() < *when_) {
        changed_.wait_until(lock, *when_);
      } else {
        when_.reset();
        return true;
      }
    }
    return false;
  }

  std::function<void()> due_;
  support::Mutex mutex_;
  support::ConditionVariable changed_;
  std::optional<Clock::time_point> when_ ORVEL_GUARDED_BY(mutex_);
  bool stopping_ ORVEL_GUARDED_BY(mutex_) = false;
  std::unique_ptr<platform::Thread> thread_ ORVEL_GUARDED_BY(mutex_);
};

class ProcessReport {
 public:
  ProcessReport()
      : report_(
            &Clock::now, [](std::string_view line) { (void)platform::write_stderr(line); },
            [this](Clock::time_point when) { waker_.wake_at(when); }),
        waker_([this] { report_.flush_due(); }) {}

  WrongKeyReport& report() { return report_; }

 private:
  WrongKeyReport report_;
  Waker waker_;  // goes first: its thread has ended before the report goes
};

}  // namespace

std::string shown_text(std::string_view text, std::size_t limit) {
  if (text.empty()) return "\"\"";
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7f && c != '\\' && c != '"') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  if (text.size() > limit) shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

std::string requesting_origin(const support::Url& url) {
  std::string origin = std::string(url.scheme()) + ":";
  if (!url.has_host()) return origin;
  origin += "//" + std::string(url.host());
  if (const auto port = url.port()) origin += ":" + std::to_string(*port);
  return origin;
}

std::string wrong_key_line(const WrongKeyRequest& request) {
  return std::string(kLineStart) + shown_text(request.received, kShownKeyBytes) + " " +
         where(request) + "\n";
}

WrongKeyReport::WrongKeyReport(Now now, Write write, Wake wake)
    : now_(std::move(now)), write_(std::move(write)), wake_(std::move(wake)) {}

void WrongKeyReport::report(const WrongKeyRequest& request) {
  const support::MutexLock lock(mutex_);
  const Clock::time_point now = now_();
  end_window_if_due(now);
  if (!open_) {
    if (now - last_end_ >= window_) window_ = kFirstWindow;  // the last burst is over
    write_(wrong_key_line(request));
    open_ = true;
    window_end_ = now + window_;
    return;
  }
  if (counted_ == 0) wake_(window_end_);
  ++counted_;
  last_ = where(request);
}

void WrongKeyReport::flush_due() {
  const support::MutexLock lock(mutex_);
  end_window_if_due(now_());
}

void WrongKeyReport::flush() noexcept {
  // Tried rather than timed, as ThreadSanitizer sees a tried lock taken.
  const auto deadline = Clock::now() + std::chrono::milliseconds(100);
  while (true) {
    if (mutex_.try_lock()) break;
    if (Clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const support::MutexLock lock(mutex_, std::adopt_lock);
  try {
    if (counted_ > 0) write_count();
  } catch (...) {  // the way out goes on without the line
  }
}

void WrongKeyReport::end_window_if_due(Clock::time_point now) {
  if (!open_ || now < window_end_) return;
  if (counted_ > 0) {
    write_count();
    window_ = std::min<Clock::duration>(window_ * 2, kLongestWindow);
  } else {
    window_ = kFirstWindow;
  }
  open_ = false;
  last_end_ = window_end_;
}

void WrongKeyReport::write_count() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(window_).count();
  write_(std::string(kLineStart) + std::to_string(counted_) +
         (counted_ == 1 ? " more wrong key" : " more wrong keys") + " within " +
         std::to_string(seconds) + " s, the last " + last_ + "\n");
  counted_ = 0;
  last_.clear();
}

WrongKeyReport& process_wrong_key_report() {
  static ProcessReport process;
  return process.report();
}

}  // namespace orvel::bridge
