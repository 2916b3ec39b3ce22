/*
 * Announces the queue count and keeps the newest operation of each marketplace.
 */
#include "printing/print_queue.h"

#include <utility>

namespace morvane {

void emit_queue(Core& core, std::uint64_t count) { core.emit("queue", nlohmann::json(count)); }

std::optional<LastOperation> insert_last_operation(std::map<std::string, LastOperation>& map,
                                                   std::string_view marketplace,
                                                   LastOperation operation) {
  std::optional<LastOperation> replaced;
  // try_emplace leaves an existing entry alone, and `operation` is passed as an lvalue, so it is
  // still whole for the move below.
  auto [it, inserted] = map.try_emplace(std::string(marketplace), operation);
  if (!inserted) {
    replaced = std::move(it->second);
    it->second = std::move(operation);
  }
  return replaced;
}

}  // namespace morvane
