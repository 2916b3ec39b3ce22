// posix backend of platform/env.h: getenv, the command line
// from main's argv (already UTF-8 here).
#include "platform/env.h"

#include <cstdlib>
#include <mutex>

#include "platform/command_line_store.h"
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

}  // namespace

EnvValue env_lookup(std::string_view name) {
  std::lock_guard lock(env_mutex());
  const char* raw = std::getenv(std::string(name).c_str());
  if (!raw) return {};
  std::string value(raw);
  if (!is_valid_utf8(value)) return {EnvState::not_unicode, {}};
  return {EnvState::value, std::move(value)};
}

void set_command_line(int argc, char** argv) {
  auto& args = stored_command_line();
  args.assign(argv, argv + argc);
}

}  // namespace morvane::platform
