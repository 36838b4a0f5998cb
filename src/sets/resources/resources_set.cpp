/*
 * Builds the "resources" set with one synchronous command, close, which frees a resource id from
 * the first of three tables that accepts it.
 */
#include "sets/resources/resources_set.h"

namespace orvel::sets::resources {

ipc::ServiceSet resources_set() {
  ipc::ServiceSet set{.name = "resources", .commands = {}};
  set.commands["close"] = {
      ipc::Execution::sync, [](ipc::CommandContext& call) -> std::optional<ipc::CommandAnswer> {
        const auto rid = call.args().required<std::uint32_t>("rid");
        // The calling web view's table, then its window's, then the application's.
        ipc::Caller& caller = call.caller();
        ipc::ResourceTable* tables[] = {caller.resources.get(), caller.window_resources.get(),
                                        call.services().find<ipc::ResourceTable>()};
        for (ipc::ResourceTable* table : tables) {
          // A missing table is skipped, and a failed close falls through to the next table; only a
          // successful close ends the search.
          if (table && table->close(rid).ok()) return ipc::answer_json(nullptr);
        }
        // Reached when no table closed the id, including when all three are missing.
        return ipc::answer_failure(ipc::ResourceTable::invalid_id_message(rid));
      }};
  return set;
}

}  // namespace orvel::sets::resources
