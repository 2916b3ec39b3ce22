// The parts of platform/env.h that are the same on every backend.
#include "platform/env.h"

#include "platform/command_line_store.h"

namespace morvane::platform {

std::optional<std::string> env_nonempty(std::string_view name) {
  EnvValue v = env_lookup(name);
  if (v.state != EnvState::value || v.value.empty()) return std::nullopt;
  return v.value;
}

std::vector<std::string>& stored_command_line() {
  static std::vector<std::string> args;
  return args;
}

const std::vector<std::string>& command_line() { return stored_command_line(); }

}  // namespace morvane::platform
