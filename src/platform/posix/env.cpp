// posix backend of platform/env.h: getenv, the command line
// from main's argv (already UTF-8 here).
#include "platform/env.h"

#include <cstdlib>
#include <mutex>

#include "platform/posix/env_lock.h"
#include "text/utf8.h"

namespace morvane::platform {

namespace posix {

std::mutex& env_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace posix

namespace {

using posix::env_mutex;

std::vector<std::string>& stored_command_line() {
  static std::vector<std::string> args;
  return args;
}

}  // namespace

EnvValue env_lookup(std::string_view name) {
  std::lock_guard lock(env_mutex());
  const char* raw = std::getenv(std::string(name).c_str());
  if (!raw) return {};
  std::string value(raw);
  if (!is_valid_utf8(value)) return {EnvState::not_unicode, {}};
  return {EnvState::value, std::move(value)};
}

std::optional<std::string> env_nonempty(std::string_view name) {
  EnvValue v = env_lookup(name);
  if (v.state != EnvState::value || v.value.empty()) return std::nullopt;
  return v.value;
}

void set_command_line(int argc, char** argv) {
  auto& args = stored_command_line();
  args.assign(argv, argv + argc);
}

const std::vector<std::string>& command_line() { return stored_command_line(); }

}  // namespace morvane::platform
