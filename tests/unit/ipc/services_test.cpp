/*
 * Checks that services are provided and found by their type, that find gives null for a service
 * never provided, and that a command calling get on a missing one fails with a readable service
 * name.
 */
#include <gtest/gtest.h>

#include "channels/channel_data_queue.h"
#include "fakes/fake_webview_scripts.h"
#include "fakes/run_set_command.h"
#include "ipc/command.h"
#include "ipc/service_set.h"

namespace orvel::ipc {
namespace {

TEST(Services, AreFoundByTypeAndAMissingOneIsNamedInWords) {
  fakes::FakeWebviewScripts scripts;
  Services services;
  services.provide<WebviewScripts>(&scripts);
  EXPECT_EQ(&services.get<WebviewScripts>(), &scripts);
  EXPECT_EQ(services.find<channels::ChannelDataQueue>(), nullptr);

  // A command whose service is missing fails with the service's name, not a compiler's.
  ServiceSet set{.name = "probe"};
  // No queue was provided, so get fails before the command's own answer is reached.
  set.commands["queue"] = {Execution::sync, [](CommandContext& call) {
                             (void)call.services().get<channels::ChannelDataQueue>();
                             return std::optional(answer_json(nullptr));
                           }};
  EXPECT_EQ(fakes::run_set_command(set, "queue", nlohmann::json::object(), services),
            answer_failure("service not available: channel-data queue"));
}

}  // namespace
}  // namespace orvel::ipc
