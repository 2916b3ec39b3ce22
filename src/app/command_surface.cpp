#include "app/command_surface.h"

#include "app/update_wiring.h"

namespace morvane {

// The program's own commands are added here as they are built.
shell::CommandTable command_surface(std::shared_ptr<Core> core, std::shared_ptr<shell::App>) {
  shell::CommandTable table;
  for (auto& c : update_commands(core)) table.push_back(std::move(c));
  return table;
}

}  // namespace morvane
