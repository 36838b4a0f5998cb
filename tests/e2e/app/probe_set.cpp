#include "probe_set.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "channels/channel_argument.h"
#include "support/panic.h"

namespace orvel::e2e {
namespace {

ipc::Bytes pattern(std::uint64_t size) {
  ipc::Bytes bytes(size);
  for (std::uint64_t i = 0; i < size; ++i) bytes[i] = pattern_byte(i);
  return bytes;
}

// The pattern of `size` bytes, made once per size, so that answering it costs one copy: the
// benchmarks measure the bridge, not the making of the bytes.
const ipc::Bytes& prepared_pattern(std::uint64_t size) {
  static std::mutex mutex;
  static std::map<std::uint64_t, ipc::Bytes> made;  // nodes stay where they are
  const std::lock_guard lock(mutex);
  auto [found, inserted] = made.try_emplace(size);
  if (inserted) found->second = pattern(size);
  return found->second;
}

channels::ChannelMessage message_of(const nlohmann::json& spec) {
  if (spec.contains("json")) return channels::json_message(spec["json"]);
  if (spec.contains("bytes")) return spec["bytes"].get<ipc::Bytes>();
  if (spec.contains("pattern")) return pattern(spec["pattern"].get<std::uint64_t>());
  throw ipc::CommandFailure("unknown message " + spec.dump());
}

// The probe calls under way, for "settled".
std::atomic<int>& running() {
  static std::atomic<int> count{0};
  return count;
}

// Counts one probe call from its start until it has answered.
class Running {
 public:
  Running() { running().fetch_add(1); }
  ~Running() {
    if (counted_) running().fetch_sub(1);
  }
  Running(Running&& other) noexcept : counted_(std::exchange(other.counted_, false)) {}
  Running& operator=(Running&&) = delete;

 private:
  bool counted_ = true;
};

// How many times a call of each key has started, for pages that check that a call ran once.
int count_start(const std::string& key, bool read_only = false) {
  static std::mutex mutex;
  static std::map<std::string, int> started;
  const std::lock_guard lock(mutex);
  return read_only ? started[key] : ++started[key];
}

// Counts a start under the call's optional `key`.
void count_keyed_start(ipc::CommandContext& context) {
  if (const auto key = context.args().optional<std::string>("key")) (void)count_start(*key);
}

// The messages sent, then the channel let go (its end notice); the answer follows.
ipc::CommandAnswer send_all(ipc::CommandContext& context) {
  const channels::Channel channel = channels::read_channel_argument(context, "channel");
  const auto messages = context.args().required<nlohmann::json>("messages");
  std::size_t sent = 0;
  for (const auto& spec : messages) {
    if (spec.contains("sleep")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(spec["sleep"].get<int>()));
      continue;
    }
    ipc::value_or_fail(channel.send(message_of(spec)));
    ++sent;
  }
  return ipc::answer_json(sent);
}

std::optional<ipc::CommandAnswer> send(ipc::CommandContext& context) {
  const Running counted;  // until the answer has been handed over
  count_keyed_start(context);
  ipc::Responder responder = context.take_responder();
  ipc::answer_from(responder, [&] { return send_all(context); });
  return std::nullopt;
}

// Answers `value` after `ms` milliseconds, from a thread of its own: no worker waits.
std::optional<ipc::CommandAnswer> later(ipc::CommandContext& context) {
  Running counted;
  const auto wait = std::chrono::milliseconds(context.args().required<int>("ms"));
  std::thread([wait, value = context.args().required<nlohmann::json>("value"),
               responder = context.take_responder(), counted = std::move(counted)]() mutable {
    std::this_thread::sleep_for(wait);
    responder.respond(ipc::answer_json(value));
  }).detach();
  return std::nullopt;
}

// Answers once no other probe call is under way (or after 30 seconds), with the number still
// running: everything those calls handed to the web views has been handed over before.
std::optional<ipc::CommandAnswer> settled(ipc::CommandContext&) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (running().load() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return ipc::answer_json(running().load());
}

// Counts a start of a call of `key` and answers that count (or fails with it) after `ms`.
std::optional<ipc::CommandAnswer> runs(ipc::CommandContext& context) {
  const auto key = context.args().required<std::string>("key");
  if (context.args().optional<bool>("read").value_or(false))
    return ipc::answer_json(count_start(key, true));
  const int count = count_start(key);
  const bool fail = context.args().optional<bool>("fail").value_or(false);
  const auto wait = std::chrono::milliseconds(context.args().optional<int>("ms").value_or(0));
  std::thread([wait, count, fail, responder = context.take_responder(),
               counted = Running()]() mutable {
    std::this_thread::sleep_for(wait);
    responder.respond(fail ? ipc::answer_failure("run " + std::to_string(count) + " failed")
                           : ipc::answer_json(count));
  }).detach();
  return std::nullopt;
}

std::optional<ipc::CommandAnswer> bytes(ipc::CommandContext& context) {
  count_keyed_start(context);
  const auto size = context.args().required<std::uint64_t>("size");
  const auto wait = std::chrono::milliseconds(context.args().optional<int>("ms").value_or(0));
  if (wait.count() == 0) return ipc::BytesAnswer{prepared_pattern(size)};
  std::thread([wait, size, responder = context.take_responder(), counted = Running()]() mutable {
    std::this_thread::sleep_for(wait);
    responder.respond(ipc::BytesAnswer{prepared_pattern(size)});
  }).detach();
  return std::nullopt;
}

// The probe calls under way ("send", "later", "runs", "bytes" with a wait).
std::optional<ipc::CommandAnswer> running_calls(ipc::CommandContext&) {
  return ipc::answer_json(running().load());
}

std::optional<ipc::CommandAnswer> echo(ipc::CommandContext& context) {
  return ipc::answer_json(context.args().required<nlohmann::json>("value"));
}

}  // namespace

ipc::ServiceSet probe_set() {
  ipc::ServiceSet set{.name = std::string(kProbeSetName), .commands = {}};
  set.commands["send"] = {ipc::Execution::async, &send};
  set.commands["bytes"] = {ipc::Execution::async, &bytes};
  set.commands["echo"] = {ipc::Execution::async, &echo};
  set.commands["later"] = {ipc::Execution::async, &later};
  set.commands["settled"] = {ipc::Execution::async, &settled};
  set.commands["runs"] = {ipc::Execution::async, &runs};
  set.commands["running"] = {ipc::Execution::async, &running_calls};
  return set;
}

context::AppContext with_probe_grants(context::AppContext context) {
  acl::ResolvedAccess access = context.access.resolved();
  const auto grant_for = [](acl::ExecutionOrigin origin) {
    auto main_window = support::WildcardPattern::compile("main");
    if (!main_window) support::panic(main_window.error().message);
    acl::CommandGrant grant{.origin = std::move(origin)};
    grant.window_patterns.push_back(std::move(main_window).value());
    return grant;
  };
  for (const char* command : {"send", "bytes", "echo", "later", "settled", "runs", "running"}) {
    access.allowed_commands["plugin:" + std::string(kProbeSetName) + "|" + command] = {
        grant_for(acl::LocalOrigin{})};
  }
  // A page of another origin on this machine may wait for the probe calls to settle.
  auto& settled_grants =
      access.allowed_commands["plugin:" + std::string(kProbeSetName) + "|settled"];
  for (const char* text : {"http://127.0.0.1:*/*", "http://localhost:*/*"}) {
    auto pattern = support::UrlPattern::compile(text);
    if (!pattern) support::panic(pattern.error().message);
    settled_grants.push_back(grant_for(acl::RemoteOrigin{text, std::move(pattern).value()}));
  }
  return context::AppContext{
      .configuration = std::move(context.configuration),
      .package = std::move(context.package),
      .app_icon = std::move(context.app_icon),
      .default_window_icon = std::move(context.default_window_icon),
      .access = acl::AccessAuthority(context.access.manifests(), std::move(access)),
      .assets = std::move(context.assets),
      .global_api_scripts = std::move(context.global_api_scripts),
  };
}

}  // namespace orvel::e2e
