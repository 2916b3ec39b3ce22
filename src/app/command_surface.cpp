#include "app/command_surface.h"

#include "app/command_table.h"

namespace morvane {

shell::CommandTable command_surface(std::shared_ptr<Core> core, std::shared_ptr<shell::App>) {
  return make_command_table(std::move(core));
}

}  // namespace morvane
