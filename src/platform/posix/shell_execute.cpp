/*
 * Records each request to open a program instead of starting one, and answers with a number in the
 * manner of ShellExecuteW. The number comes from the file shell_execute_code in the platform
 * folder, or is the success value when that file gives none. A caller can turn a failure number
 * into its Windows message here, and can get the Windows system folder as text; neither depends on
 * an earlier call.
 */
#include "platform/shell_execute.h"

#include <charconv>

#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/posix/world.h"

namespace morvane::platform {

namespace {
constexpr std::intptr_t kStarted = 42;  // any value above 32 means success

std::optional<std::intptr_t> injected_code() {
  auto text = read_file(posix::world_path("shell_execute_code"));
  if (!text) return std::nullopt;
  std::intptr_t code = 0;
  // Parsing stops at the first character that is not a digit, so "5\n" gives 5. Leading white
  // space, or a file without a number, counts as no code.
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), code);
  if (ec != std::errc()) return std::nullopt;
  return code;
}
}  // namespace

std::intptr_t shell_execute_open(std::string_view program, std::string_view parameters) {
  record_action("shell_execute", {{"verb", "open"},
                                  {"program", std::string(program)},
                                  {"parameters", std::string(parameters)},
                                  {"show", "SW_SHOW"}});
  // The file is read anew on each call, after the action is recorded, so an open that is answered
  // with a failure is in the record too.
  return injected_code().value_or(kStarted);
}

std::optional<std::string> shell_execute_error_text(std::intptr_t code) {
  // FormatMessageW's texts for the values ShellExecuteW answers.
  const char* message = nullptr;
  switch (code) {
    case 0: message = "The operation completed successfully."; break;
    case 2: message = "The system cannot find the file specified."; break;
    case 3: message = "The system cannot find the path specified."; break;
    case 5: message = "Access is denied."; break;
    case 8: message = "Not enough memory resources are available to process this command."; break;
    case 11: message = "An attempt was made to load a program with an incorrect format."; break;
    case 26: message = "The specified disk or diskette cannot be accessed."; break;
    case 27: message = "The drive cannot find the sector requested."; break;
    case 28: message = "The printer is out of paper."; break;
    case 29: message = "The system cannot write to the specified device."; break;
    case 30: message = "The system cannot read from the specified device."; break;
    case 31: message = "A device attached to the system is not functioning."; break;
    case 32: message = "The process cannot access the file because it is being used by another process."; break;
    // Numbers outside the table, kStarted among them, have no text.
    default: return std::nullopt;
  }
  return OsError{static_cast<int>(code), message}.text();
}

std::string system_directory() {
  auto windir = env_nonempty("WINDIR");
  return (windir ? *windir : std::string("C:\\Windows")) + "\\System32";
}

}  // namespace morvane::platform
