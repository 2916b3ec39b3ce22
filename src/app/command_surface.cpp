#include "app/command_surface.h"

namespace morvane {

// The program's own commands are added here as they are built.
shell::CommandTable command_surface(std::shared_ptr<Core>, std::shared_ptr<shell::App>) { return {}; }

}  // namespace morvane
