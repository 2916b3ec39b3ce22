#include "platform/env.h"

#include <cstdlib>
#include <mutex>

namespace morvane::platform {

namespace {

// The environment is read as the C library keeps it; setenv is not safe
// against concurrent getenv, so both go through one lock.
std::mutex& env_mutex() {
  static std::mutex m;
  return m;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 9;
    if (n == 9 || i + n >= s.size()) return false;
    std::uint32_t cp = n == 0 ? b : n == 1 ? (b & 0x1Fu) : n == 2 ? (b & 0x0Fu) : (b & 0x07u);
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    const std::uint32_t min = n == 0 ? 0 : n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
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
  if (!valid_utf8(value)) return {EnvState::not_unicode, {}};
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
