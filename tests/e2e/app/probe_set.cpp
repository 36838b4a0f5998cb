#include "probe_set.h"

#include <map>
#include <mutex>

#include "ipc/channel_argument.h"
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

ipc::ChannelMessage message_of(const nlohmann::json& spec) {
  if (spec.contains("json")) return ipc::json_message(spec["json"]);
  if (spec.contains("bytes")) return spec["bytes"].get<ipc::Bytes>();
  if (spec.contains("pattern")) return pattern(spec["pattern"].get<std::uint64_t>());
  throw ipc::CommandFailure("unknown message " + spec.dump());
}

std::optional<ipc::CommandAnswer> send(ipc::CommandContext& context) {
  const ipc::Channel channel = ipc::read_channel_argument(context, "channel");
  const auto messages = context.args().required<nlohmann::json>("messages");
  std::size_t sent = 0;
  for (const auto& spec : messages) {
    if (auto done = channel.send(message_of(spec)); !done)
      throw ipc::CommandFailure(done.error().message);
    ++sent;
  }
  return ipc::answer_json(sent);
}

std::optional<ipc::CommandAnswer> bytes(ipc::CommandContext& context) {
  return ipc::BytesAnswer{prepared_pattern(context.args().required<std::uint64_t>("size"))};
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
  return set;
}

context::AppContext with_probe_grants(context::AppContext context) {
  acl::ResolvedAccess access = context.access.resolved();
  for (const char* command : {"send", "bytes", "echo"}) {
    auto main_window = support::WildcardPattern::compile("main");
    if (!main_window) support::panic(main_window.error().message);
    acl::CommandGrant grant{.origin = acl::LocalOrigin{}};
    grant.window_patterns.push_back(std::move(main_window).value());
    access.allowed_commands["plugin:" + std::string(kProbeSetName) + "|" + command] = {grant};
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
