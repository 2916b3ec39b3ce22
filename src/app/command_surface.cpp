/*
 * Builds the full table: the rows of make_command_table first, then the update commands after
 * them.
 */
#include "app/command_surface.h"

#include "app/command_table.h"
#include "app/update_wiring.h"

namespace morvane {

bridge::CommandTable command_surface(std::shared_ptr<Core> core) {
  auto table = make_command_table(core);
  for (auto& c : update_commands(core)) table.push_back(std::move(c));
  return table;
}

}  // namespace morvane
