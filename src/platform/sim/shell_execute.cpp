// Simulation of the Windows shell's program start (platform/shell_execute.h):
// the start is recorded in actions.log (verb, program, parameters, show
// state), the answer is success or the code a test put into the platform
// folder's file "shell_execute_code", read through the table of system texts
// (system_error.h); the system folder is %WINDIR%\System32 of the simulated
// tree (C:\Windows\System32 when WINDIR is unset).
#include "platform/shell_execute.h"

#include <charconv>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/observe.h"
#include "platform/system_error.h"
#include "platform/world.h"

namespace morvane::platform {

namespace {
constexpr std::intptr_t kStarted = 42;  // any value above 32 means success

std::optional<std::intptr_t> injected_code() {
  auto text = read_file(world_path("shell_execute_code"));
  if (!text) return std::nullopt;
  std::intptr_t code = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), code);
  if (ec != std::errc()) return std::nullopt;
  return code;
}
}  // namespace

std::intptr_t shell_execute_open(std::string_view program, std::string_view parameters) {
  observe("shell_execute", {{"verb", "open"}, {"program", program}, {"parameters", parameters}, {"show", "SW_SHOW"}});
  return injected_code().value_or(kStarted);
}

std::optional<std::string> shell_execute_error_text(std::intptr_t code) {
  if (code < 0 || code > 32) return std::nullopt;
  return known_system_error_text(static_cast<std::uint32_t>(code));
}

std::string system_directory() {
  auto windir = env_nonempty("WINDIR");
  return (windir ? *windir : std::string("C:\\Windows")) + "\\System32";
}

}  // namespace morvane::platform
