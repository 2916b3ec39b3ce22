#include "platform/env.h"

#include <cstdlib>
#include <mutex>

#include "text/utf8.h"

namespace morvane::platform {

namespace {

// The environment is read as the C library keeps it; setenv is not safe
// against concurrent getenv, so both go through one lock.
std::mutex& env_mutex() {
  static std::mutex m;
  return m;
}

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

void env_set(std::string_view name, std::string_view value) {
  std::lock_guard lock(env_mutex());
  ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void env_unset(std::string_view name) {
  std::lock_guard lock(env_mutex());
  ::unsetenv(std::string(name).c_str());
}

void set_command_line(int argc, char** argv) {
  auto& args = stored_command_line();
  args.assign(argv, argv + argc);
}

const std::vector<std::string>& command_line() { return stored_command_line(); }

}  // namespace morvane::platform
