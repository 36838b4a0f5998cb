// The memory the bridge's answer record holds, measured on the heap (glibc's mallinfo2) against its
// targets: many small calls in a minute stay within the count bound's worth, and many resends of
// one large answer, each sent to the page through a channel as the message road does, hold that
// answer once. Prints each figure and its target; fails when one is missed. Not a test: the figures
// depend on the allocator.
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_calls.h"
#include "bridge/postmessage_responder.h"
#include "channels/channel_data_queue.h"

namespace {

using namespace orvel;

// Small blocks and the large ones glibc maps on their own.
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

double mib(std::size_t bytes) {
  return static_cast<double>(bytes) / (1 << 20);
}

bool report(const std::string& what, std::size_t held, std::size_t target) {
  const bool met = held <= target;
  std::printf("%-58s %9.2f MiB (target %8.2f MiB) %s\n", what.c_str(), mib(held), mib(target),
              met ? "ok" : "MISSED");
  return met;
}

// `calls` small calls, each answered at once, as a page that calls without end makes them.
bool small_calls(std::uint32_t calls) {
  const std::size_t before = heap_in_use();
  bool met = true;
  {
    bridge::BridgeCalls record;
    for (std::uint32_t id = 0; id < calls; ++id)
      record.track({"main", 1, id, id ^ 0x5a5a5a5a}, {}).respond(ipc::answer_json(id));
    const std::size_t held = heap_in_use() - before;
    // About 400 bytes a remembered call: its entry, its places in the orders, its short answer.
    met = report(std::to_string(calls) + " small answers", held,
                 bridge::BridgeCalls::kAnsweredKept * 400);
    std::printf("  %.1f bytes a remembered call\n",
                static_cast<double>(held) / static_cast<double>(record.size().calls));
  }
  return met;
}

// No-op script runner: the page never fetches, so every message stays queued.
struct NoScripts : ipc::WebviewScripts {
  support::Status evaluate(const ipc::Document&, std::string) override {
    return support::Status(support::Unit{});
  }
};

// `resends` resends of one call answering `size` raw bytes, half waiting while it runs and half
// after it answered, each handed to the page through a channel whose data the page has not fetched.
bool resends_of_one_answer(int resends, std::size_t size) {
  ipc::Documents documents;
  std::atomic<std::uint32_t> ids{0};
  channels::ChannelDataQueue queue{documents, ids};
  NoScripts scripts;
  const channels::ChannelServices services{scripts, queue, documents};
  const bridge::CallKey key{"main", 0, 1, 2};
  const auto resend = [&] {
    bridge::BridgeCalls::Deliver deliver = [&services](const bridge::KeptAnswer& answer) {
      bridge::deliver_kept_answer(services, {.document = {"main", 0}, .callback = 7, .error = 8},
                                  answer);
    };
    return deliver;
  };
  bridge::BridgeCalls record;
  const std::size_t before = heap_in_use();
  ipc::Responder running = record.track(key, {});
  for (int i = 0; i < resends / 2; ++i) {
    auto deliver = resend();
    (void)record.answer_resend(key, deliver);
  }
  running.respond(ipc::BytesAnswer{ipc::Bytes(size, 1)});
  for (int i = resends / 2; i < resends; ++i) {
    auto deliver = resend();
    (void)record.answer_resend(key, deliver);
  }
  const std::size_t held = heap_in_use() - before;
  std::printf("  %zu messages queued for the page\n", queue.size());
  return report(
      std::to_string(resends) + " resends of one " + std::to_string(size >> 20) + " MiB answer",
      held, size + (std::size_t{1} << 20));
}

}  // namespace

int main() {
  bool met = true;
  met &= small_calls(200'000);
  met &= small_calls(1'000'000);
  met &= resends_of_one_answer(64, std::size_t{16} << 20);
  return met ? 0 : 1;
}
